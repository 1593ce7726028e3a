// The colours widget's items list filled from a 5,000-colour library
// (populateList: the library's Base64 decoded, its XML read, the rows written
// and built into the list view) beside the bare work under it: OpenSSL's EVP
// Base64 decoding and libxml2's xmlReadMemory of the same text. Five
// repetitions in one run; the min and median ratios are printed at the end.
// No window system is needed: build/rel/bench/library_list_bench

#include <libxml/parser.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include "foundation/Base64.h"
#include "markup/UIGroup.h"
#include "shell/ViewerInstance.h"
#include "ui/UiStartup.h"
#include "ui/lists/ComboBox.h"
#include "ui/lists/ListView.h"
#include "widgets/WidgetWindow.h"
#include "widgets/WidgetsManager.h"
#include "widgets/libraries/ColorLibraryWidgets.h"

namespace {

using namespace orvane;

class BenchColours : public colorsListWidget {
public:
    using colorsListWidget::colorsListWidget;
    void attach()
    {
        params = std::make_unique<widgetParams>();
        params->kind = "colors";
        params->width = 850;
        params->height = 700;
        window = std::make_shared<widgetDesktopWindowLite>(viewerInstance);
        window->drawWindow = platform::WindowHandle(0x7F0900);
        window->setViewSize(850, 700);
        paintLock = &window->getPaintLock();
        enableOverdraw();
    }
};

const std::string& libraryText()
{
    static const std::string text = [] {
        std::string list = "<list>";
        for (int i = 0; i < 5000; ++i)
            list += "<p n=\"Colour " + std::to_string(i) + "\" c=\"" + std::to_string((i * 2654435761u) & 0xFFFFFF) +
                    "\" o=\"1\"/>";
        return base64Encode(list + "</list>");
    }();
    return text;
}

void populateList(benchmark::State& state)
{
    installUiArea();
    static const auto instance = createViewerInstance("Viewer");
    auto widget = std::make_shared<BenchColours>(instance);
    widgetsManager::instance().addWidget(widget);
    widget->attach();
    widget->setSelectedCompanyId(0);
    widget->buildUI();
    widget->setLibraryData({{"Bench__colorLib", libraryText()}});
    widget->refreshLists();
    for (auto _ : state) widget->populateList();
    widget->close();
}

void bareDecodeAndParse(benchmark::State& state)
{
    const std::string& text = libraryText();
    std::vector<unsigned char> bytes(text.size());
    for (auto _ : state) {
        const int n = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
        xmlDocPtr doc = xmlReadMemory(reinterpret_cast<const char*>(bytes.data()), std::max(0, n - 2), nullptr, "UTF-8",
                                      XML_PARSE_RECOVER | XML_PARSE_NONET);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
}

BENCHMARK(populateList)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(bareDecodeAndParse)->Unit(benchmark::kMillisecond)->Repetitions(5);


} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    orvane::bench::RepetitionsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("populateList", "bareDecodeAndParse", "goal at most 3");
    benchmark::Shutdown();
    return 0;
}
