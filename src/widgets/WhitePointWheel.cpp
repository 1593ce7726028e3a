#include "widgets/WhitePointWheel.h"

#include <mutex>

#include "markup/MarkupWriter.h"
#include "markup/UIGroup.h"
#include "markup/UIObjectsLayer.h"
#include "ui/layers/LayerMaster.h"

namespace orvane {

namespace {

std::mutex theWheelMutex;
float* theLabHolder = nullptr;

WhitePointWheelWriter& installedWriter()
{
    static auto* writer = new WhitePointWheelWriter;
    return *writer;
}

std::string percent(double value) { return writerReal(value) + "%"; }

// The stand-in's markup: a transparent box over the frame.
void writeStandIn(const std::shared_ptr<qvlLayerMaster>& master, const double box[4], uiBuilder& builder, float,
                  float, bool, int)
{
    if (master)
        if (const auto layer = master->getUIObjectsLayer())
            layer->registerObjectType("whitePointWheel", [](const std::shared_ptr<qvlLayerMaster>& m) {
                return std::make_shared<whitePointWheelStandIn>(m, nullptr);
            });
    uiObjectParams o;
    o.id = "WPWheel";
    o.type = "whitePointWheel";
    o.x = percent(box[1]);
    o.y = percent(box[0]);
    o.width = percent(box[3] - box[1]);
    o.height = percent(box[2] - box[0]);
    o.color = "rgba(0%,0%,0%,0%)";
    builder.beginObject64(o);
    builder.objectBody() += builder.beginObjectXml(o, true) + uiBuilder::endObjectXml();
    builder.endObject64();
}

} // namespace

whitePointWheelStandIn::whitePointWheelStandIn(const std::shared_ptr<qvlLayerMaster>& master,
                                               const std::shared_ptr<qvlUIObject>& owner)
    : qvlUIObjectRect(master, owner)
{
}

void whitePointWheelStandIn::showWithColour(bool show, float L, float a, float b)
{
    setVisible(show);
    currentLab[0] = L;
    currentLab[1] = a;
    currentLab[2] = b;
}

void whitePointWheelStandIn::setFrame(double top, double left, double bottom, double right)
{
    frame[0] = top;
    frame[1] = left;
    frame[2] = bottom;
    frame[3] = right;
}

float* wheelLabHolder()
{
    std::lock_guard lock(theWheelMutex);
    return theLabHolder;
}

void setWheelLabHolder(float* lab)
{
    std::lock_guard lock(theWheelMutex);
    theLabHolder = lab;
}

void setWhitePointWheelWriter(WhitePointWheelWriter writer)
{
    std::lock_guard lock(theWheelMutex);
    installedWriter() = std::move(writer);
}

void writeWhitePointWheel(const std::shared_ptr<qvlLayerMaster>& master, const double box[4], uiBuilder& builder,
                          float first, float L, bool toggle, int variant)
{
    WhitePointWheelWriter writer;
    {
        std::lock_guard lock(theWheelMutex);
        writer = installedWriter();
    }
    if (writer)
        writer(master, box, builder, first, L, toggle, variant);
    else
        writeStandIn(master, box, builder, first, L, toggle, variant);
}

whitePointWheelControl* findWhitePointWheel(const std::shared_ptr<qvlUIGroup>& group)
{
    if (!group) return nullptr;
    return dynamic_cast<whitePointWheelControl*>(group->getObject("WPWheel").get());
}

} // namespace orvane
