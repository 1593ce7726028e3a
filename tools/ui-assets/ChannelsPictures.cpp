#include "ChannelsPictures.h"

#include "Picture.h"

namespace assets {

namespace {

// A point marker: a light disc in a dark ring, the face in the state's colour.
Picture marker(Rgba face)
{
    Picture p(32, 32);
    p.paint(disc(16, 16, 13), {25, 25, 25, 255});
    p.paint(disc(16, 16, 10), face);
    return p;
}

// A circular arrow round a dot: "back to the start".
Picture resetButton(Rgba face, Rgba sign)
{
    Picture p(32, 32);
    p.paint(disc(16, 16, 15), face);
    p.paint(ring(16, 16, 7, 10, 300, 240), sign);
    p.paint(polygon({{24, 4}, {27, 13}, {18, 12}}), sign);
    p.paint(disc(16, 16, 2.5), sign);
    return p;
}

} // namespace

bool writeChannelsPictures(const std::filesystem::path& assets)
{
    const std::filesystem::path toolbar = assets / "toolbar";
    return writePng(toolbar / "signoffsComplete.png", marker({235, 235, 235, 255})) &&
           writePng(toolbar / "signoffsPending.png", marker({250, 170, 40, 255})) &&
           writePng(toolbar / "reset.png", resetButton({60, 60, 60, 255}, {235, 235, 235, 255})) &&
           writePng(toolbar / "reset_selected.png", resetButton({40, 90, 200, 255}, {255, 255, 255, 255})) &&
           writePng(toolbar / "reset_disabled.png", resetButton({60, 60, 60, 160}, {130, 130, 130, 160}));
}

} // namespace assets
