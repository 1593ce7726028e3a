/*
 * Runs the CxF importer on small XML documents built in memory and checks the colours, spot-ink
 * characterisations and debug messages that come back. The text goes in either through
 * writeFixture and readCxFFile or straight into readCxFText, and one test holds the two ways
 * against each other. Tests on the main fixture address colours by index, so the order of its
 * objects matters. Later tests call the display conversion, the text helpers and the element
 * reader directly. Where messages are checked, the DebugTrap has to be declared before the call
 * that logs them.
 */
#include "spectral/CxF.h"

#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "SpectralTestSupport.h"
#include "support/TempRoot.h"

#include <libxml/parser.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace orvane {
namespace {

std::string spectrum31(double value)
{
    // Joins 31 copies with single blanks and no leading one. At a 10 nm step they span 300 nm, for
    // example 380 to 680.
    std::string text;
    for (int k = 0; k < 31; ++k) text.append(k ? " " : "").append(std::to_string(value));
    return text;
}

// Objects: o1 solid with both spectra, o2 a 40 % tint by reflectance without
// StartWL, o3 Lab only, o4 density only, o5 no colour values, o6 a non-ASCII
// name; a characterisation over substrate, process black and another
// background.
std::string fixture(const std::string& tagCollection = {})
{
    // tagCollection lands on lines of its own between </cc:ColorValues> and </cc:Object>, provided
    // it ends in a line feed. The line-wise repair depends on that: </cc:Object> must not share a
    // line with the collection's end tag. Adding or moving an object shifts the indexes the tests
    // use.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<cc:CxF xmlns:cc="http://colorexchangeformat.com/CxF3-core">
<cc:Resources>
<cc:ObjectCollection>
<cc:Object ObjectType="Standard" Name="Orange" Id="o1">
<cc:ColorValues>
<cc:ReflectanceSpectrum StartWL="400">)" + spectrum31(0.5) + R"(</cc:ReflectanceSpectrum>
<cc:EmissiveSpectrum StartWL="380">0.1 0.2 0.3</cc:EmissiveSpectrum>
</cc:ColorValues>
)" + tagCollection + R"(</cc:Object>
<cc:Object Name="Orange" Id="o2">
<cc:ColorValues><cc:ReflectanceSpectrum Increment="20">)" + spectrum31(0.4) + R"(</cc:ReflectanceSpectrum></cc:ColorValues>
<cc:PhysicalAttributes><cc:Quantity Name="TINT PERCENT" Value="40"/></cc:PhysicalAttributes>
</cc:Object>
<cc:Object Name="LabOnly" Id="o3">
<cc:ColorValues><cc:ColorCIELab><cc:L>50</cc:L><cc:A>10</cc:A><cc:B>-20</cc:B></cc:ColorCIELab></cc:ColorValues>
</cc:Object>
<cc:Object Name="Dense" Id="o4"><cc:ColorValues><cc:ColorDensity><cc:Density>1.2</cc:Density></cc:ColorDensity></cc:ColorValues></cc:Object>
<cc:Object Name="Empty" Id="o5"/>
<cc:Object Name="Gr&#252;n&#8364;" Id="o6"><cc:ColorValues><cc:ColorCIEXYZ><cc:X>1</cc:X><cc:Y>2</cc:Y><cc:Z>3</cc:Z></cc:ColorCIEXYZ></cc:ColorValues></cc:Object>
</cc:ObjectCollection>
<cc:ColorSpecificationCollection>
<cc:ColorSpecification Id="cs"><cc:MeasurementSpec><cc:WavelengthRange StartWL="380" Increment="10"/></cc:MeasurementSpec></cc:ColorSpecification>
</cc:ColorSpecificationCollection>
</cc:Resources>
<cc:CustomResources>
<sc:SpotInkCharacterisation xmlns:sc="urn:spot" SpotInkName="Orange" SubstrateName="Coated">
<sc:MeasurementSet Background="Substrate"><sc:Measurement TintLevel="100" ObjectRef="o1"/><sc:Measurement TintLevel="40" ObjectRef="o2"/></sc:MeasurementSet>
<sc:MeasurementSet Background="Process_Black"><sc:Measurement TintLevel="50" ObjectRef="o2"/><sc:Measurement TintLevel="60" ObjectRef="missing"/></sc:MeasurementSet>
<sc:MeasurementSet Background="Foil"><sc:Measurement TintLevel="30.9" ObjectRef="o1"/></sc:MeasurementSet>
</sc:SpotInkCharacterisation>
</cc:CustomResources>
</cc:CxF>
)";
}

using test::DebugTrap;

std::string writeFixture(const std::string& name, const std::string& text)
{
    // The file name is significant: the importer derives both the default ink name and the name of
    // its stripped copy from it.
    const auto path = test::freshDir("cxf") / name;
    test::writeFile(path, text);
    return path.string();
}

TEST(CxFImport, readsObjectsAndResolvesCharacterisations)
{
    DebugTrap trap;
    CxFColorList list;
    ASSERT_TRUE(readCxFFile(list, writeFixture("Inks.cxf", fixture()), false));
    // Objects without usable colour values still take a place in the list, so index n stays the
    // n-th object of the document.
    ASSERT_EQ(list.colors.size(), 6u);

    const CxFColor& solid = list.colors[0];
    EXPECT_EQ(solid.spectrum.size(), 3u);   // emission wins over reflectance
    EXPECT_EQ(solid.start, 380);
    // Three emission values from 380 in steps of 10 end at 380 + 2 * 10 = 400. The reflectance
    // would have run from 400 to 700.
    EXPECT_EQ(solid.end, 400);
    EXPECT_EQ(solid.tintName, "PAPER_100");
    EXPECT_EQ(solid.id, "o1");
    EXPECT_EQ(solid.inkName, "Orange");

    const CxFColor& tint = list.colors[1];
    EXPECT_EQ(tint.start, 380);              // from the first ColorSpecification
    // 31 values at the fixed step of 10 give 380 + 30 * 10 = 680; an honoured Increment of 20
    // would have given 980.
    EXPECT_EQ(tint.end, 680);
    EXPECT_EQ(tint.interval, 10);            // whatever Increment says
    // The second set refers to the same object at level 50, yet the entry in the main list keeps
    // 40. The level of a reference shows only on the colour held in that measurement set.
    EXPECT_EQ(tint.tintName, "PAPER_40");

    const CxFColor& lab = list.colors[2];
    EXPECT_TRUE(lab.hasColorValues);
    EXPECT_DOUBLE_EQ(lab.values[0], 50);
    EXPECT_DOUBLE_EQ(lab.values[2], -20);
    // A density is not taken as colour values, although the object has a ColorValues element. The
    // object without that element is told apart by the ink name "out".
    EXPECT_FALSE(list.colors[3].hasColorValues);
    EXPECT_EQ(list.colors[3].id, "");
    EXPECT_EQ(list.colors[4].inkName, "out");
    // One underscore stands for one character, not one byte: the two replaced characters take two
    // and three bytes in UTF-8, yet the name grows by neither.
    EXPECT_EQ(list.colors[5].name, "Gr_n_");
    // True although two of the objects carry spectra, so the flag does not mean that the list is
    // free of them.
    EXPECT_TRUE(list.colorValuesOnly);
    EXPECT_NE(trap.text.find("not a color value\n"), std::string::npos);

    ASSERT_EQ(list.characterisations.size(), 1u);
    const SpotInkCharacterisation& ink = list.characterisations[0];
    ASSERT_EQ(ink.measurementSets.size(), 3u);
    EXPECT_EQ(ink.measurementSets[0].colors.size(), 2u);
    EXPECT_EQ(ink.measurementSets[1].colors.size(), 1u);   // the missing reference adds nothing
    // Names are put together from the background and the whole-number tint: Substrate gives
    // PAPER_, Process_Black gives BLACK_, and the Foil set gives PAPER__ with a second underscore.
    // Its level 30.9 is cut to 30, not rounded to 31.
    const CxFColor* black = SpotInkCharacterisation::findByName(ink, "BLACK_50");
    // Must stop the test here, as the next lines dereference the pointer; an unknown name yields
    // null, as GREY_50 shows below.
    ASSERT_NE(black, nullptr);
    EXPECT_EQ(black->background, "Process_Black");
    EXPECT_EQ(black->inkName, "Orange");
    EXPECT_FLOAT_EQ(black->tint, 50);
    EXPECT_NE(SpotInkCharacterisation::findByName(ink, "PAPER_100"), nullptr);
    EXPECT_NE(SpotInkCharacterisation::findByName(ink, "PAPER__30"), nullptr);
    EXPECT_EQ(SpotInkCharacterisation::findByName(ink, "GREY_50"), nullptr);
}

TEST(CxFImport, invertedTints)
{
    CxFColorList list;
    ASSERT_TRUE(readCxFText(list, fixture(), "Default", true));
    // Inversion takes the level from 100: the solid's 100 becomes 0 and the tint's 40 becomes 60.
    // This changes the names by which colours are looked up.
    EXPECT_EQ(list.colors[0].tintName, "PAPER_0");
    EXPECT_EQ(list.colors[1].tintName, "PAPER_60");
}

TEST(CxFImport, damagedTagCollectionIsStrippedAndRead)
{
    // The inner Tag is never closed, so the collection's end tag meets the wrong open element and
    // the XML is not well formed. Each tag has its own line because the repair drops whole lines.
    const std::string broken = "<cc:TagCollection>\n<cc:Tag Name=\"a\">\n</cc:TagCollection>\n";
    const std::string path = writeFixture("Tagged.cxf", fixture(broken));
    CxF_lib file;
    // Opening alone reports the damage and repairs nothing; stripping and reading again is done by
    // readCxFFile and readCxFText.
    EXPECT_EQ(file.openFile(path), CxF_lib::kBadEndOfElement);
    // Declared after openFile on purpose of scope: just the messages of the read below count, and
    // a successful repair must not report errors.
    DebugTrap trap;
    CxFColorList list;
    ASSERT_TRUE(readCxFFile(list, path, false));
    EXPECT_EQ(list.colors.size(), 6u);
    EXPECT_EQ(list.characterisations.size(), 1u);
    EXPECT_EQ(trap.text.find("errors"), std::string::npos);
    // The stripped copy is named after the full file name, extension included, plus "changed.cxf",
    // and is written to the temporary folder.
    EXPECT_FALSE(test::readFile(getTempFolder("cxf/") + "Tagged.cxfchanged.cxf").empty());
    // Nothing lands beside the caller's file.
    EXPECT_FALSE(std::filesystem::exists(path + "changed.cxf"));

    CxFColorList inMemory;
    ASSERT_TRUE(readCxFText(inMemory, fixture(broken), "Default", false));
    EXPECT_EQ(inMemory.colors.size(), 6u);
}

// What an import gave, to hold a file read and a text read side by side.
std::string summary(bool result, const CxFColorList& list)
{
    // The result leads the string, so a refused read differs from an accepted one with no colours.
    // Spectra are compared by length alone and colour values to the six decimals of
    // std::to_string.
    std::string text = result ? "read" : "refused";
    for (const CxFColor& c : list.colors) {
        text += "|" + c.id + "," + c.name + "," + std::to_string(c.spectrum.size()) + ",";
        for (double v : c.values) text += std::to_string(v) + " ";
    }
    return text + "|" + std::to_string(list.characterisations.size());
}

TEST(CxFImport, aFileAndItsBytesAsTextReadAlike)
{
    // A tag left open in a tag collection sends both reads through the
    // line-wise retry, where each line loses a trailing control or blank byte.
    const std::string opened = "<cc:CxF xmlns:cc=\"http://colorexchangeformat.com/CxF3-core\">\n"
                               "<cc:Resources>\n<cc:ObjectCollection>\n";
    // Closes an Object whose start tag each case supplies itself. The unclosed Tag is what makes
    // the first parse fail and so brings the line-wise retry into play.
    const std::string lab = "<cc:ColorValues><cc:ColorCIELab><cc:L>50</cc:L><cc:A>1</cc:A><cc:B>2</cc:B>"
                            "</cc:ColorCIELab></cc:ColorValues>\n"
                            "<cc:TagCollection>\n<cc:Tag Name=\"a\">\n</cc:TagCollection>\n</cc:Object>\n";
    const std::string closed = "</cc:ObjectCollection>\n</cc:Resources>\n</cc:CxF>\n";
    struct Case {
        const char* why;
        std::string text;
        std::string name;   // of its one colour
    };
    // In the first case the tab is lost at the end of its line and XML turns the line feed inside
    // the attribute into a blank, hence "Ink Blue" with one blank; a tab that survived would add a
    // second. In the last case the byte that goes is the CR.
    const Case cases[] = {
        {"a tab before a line feed inside a name", opened + "<cc:Object Name=\"Ink\t\nBlue\" Id=\"a\">" + lab + closed,
         "Ink Blue"},
        {"the declaration's line ending in a control byte",
         "<?xml version=\"1.0\"?>\x01\n" + opened + "<cc:Object Name=\"Ink\" Id=\"a\">\n" + lab + closed, "Ink"},
        {"CR LF line ends", opened + "<cc:Object Name=\"Ink\" Id=\"a\">\r\n" + lab + closed, "Ink"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CxFColorList fromFile, fromText;
        // "Same.cxf" here and the default name "Same" below belong together: the file read derives
        // that same name, so a difference in the summaries can't come from it.
        const bool fileResult = readCxFFile(fromFile, writeFixture("Same.cxf", c.text), false);
        const bool textResult = readCxFText(fromText, c.text, "Same", false);
        EXPECT_EQ(summary(textResult, fromText), summary(fileResult, fromFile));
        // Guards the index in the lines that follow. Two reads that fail alike have equal
        // summaries, so the comparison above would not notice that case.
        ASSERT_EQ(fromText.colors.size(), 1u);
        EXPECT_EQ(fromText.colors[0].name, c.name);
        EXPECT_TRUE(fromText.colors[0].hasColorValues);
    }
}

TEST(CxFImport, whatIsNotCxFIsRefused)
{
    struct Case {
        const char* why;
        std::string text;
    };
    // The last two are well-formed XML: one has the wrong root name, the other has the right name
    // but not the CxF namespace, so the name alone is not enough.
    const Case cases[] = {
        {"plain text", "hello, this is no XML\n"},
        {"empty file", ""},
        {"other XML", "<root><Object/></root>"},
        {"CxF name in another namespace", "<CxF xmlns=\"urn:other\"><Resources/></CxF>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A new trap for each case keeps the messages apart, as the text is compared whole: one
        // refusal message and nothing beside it.
        DebugTrap trap;
        CxFColorList list;
        EXPECT_FALSE(readCxFText(list, c.text, "Default", false));
        EXPECT_TRUE(list.colors.empty());
        EXPECT_EQ(trap.text, "This is not a CxF file, ignoring it...\n");
    }
    CxFColorList list;
    // A path that can't be opened gives false like any other refusal, not an exception.
    EXPECT_FALSE(readCxFFile(list, (test::tempRoot() / "absent.cxf").string(), false));
}

TEST(CxFImport, truncatedFileGoesOnWithWhatWasRead)
{
    std::string text = fixture();
    // Cuts just before the third object, leaving two complete objects inside elements that are
    // never closed. Renaming LabOnly in the fixture would make find return npos, and resize would
    // then throw.
    text.resize(text.find("<cc:Object Name=\"LabOnly\""));
    DebugTrap trap;
    CxFColorList list;
    ASSERT_TRUE(readCxFText(list, text, "Default", false));
    EXPECT_EQ(list.colors.size(), 2u);
    EXPECT_NE(trap.text.find("We found some errors but we are proceeding...\n"), std::string::npos);
}

TEST(CxFImport, defaultInkNameComesFromTheFileName)
{
    // The spot-ink elements have no namespace here, while the main fixture puts them in one of
    // their own; both are read. The Set element itself carries the measurement sets.
    const std::string text = R"(<cc:CxF xmlns:cc="http://colorexchangeformat.com/CxF3-core"><cc:Resources><cc:ObjectCollection>
<cc:Object Name="S" Id="a"><cc:ColorValues><cc:ReflectanceSpectrum StartWL="400">0.5 0.5</cc:ReflectanceSpectrum></cc:ColorValues></cc:Object>
</cc:ObjectCollection></cc:Resources><cc:CustomResources><SpotInkCharacterisationSet SpotInkName=""><MeasurementSet Background="Substrate"><Measurement TintLevel="100" ObjectRef="a"/></MeasurementSet></SpotInkCharacterisationSet></cc:CustomResources></cc:CxF>)";
    CxFColorList list;
    ASSERT_TRUE(readCxFFile(list, writeFixture("My Ink.v2.cxf", text), false));
    ASSERT_EQ(list.characterisations.size(), 1u);
    ASSERT_EQ(list.characterisations[0].measurementSets.size(), 1u);
    ASSERT_EQ(list.characterisations[0].measurementSets[0].colors.size(), 1u);
    // Only the last extension goes: "My Ink.v2.cxf" gives "My Ink.v2". The object's own name "S"
    // is not used for the ink.
    EXPECT_EQ(list.characterisations[0].measurementSets[0].colors[0].inkName, "My Ink.v2");
}

TEST(CxFImport, displayRGBSamplesTheLookupRow)
{
    CxFColor color;
    color.start = 400;
    color.interval = 10;
    color.end = 700;
    color.spectrum.assign(31, 1.0);   // a perfect white: XYZ (96.42, 100, 82.49)
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::vector<float> positions;
    // Stands in for a table row of 256 entries: it notes each position asked for and answers with
    // a straight line, so position 246 gives 65535 * 246 / 255. It holds positions by reference,
    // which therefore has to outlive it.
    CxFColor::Lookup lookup{256, [&](float x, float, float* values) {
                                positions.push_back(x);
                                for (int c = 0; c < 4; ++c) values[c] = 65535.0f * float(int(x + 0.5f)) / 255.0f;
                                return true;
                            }};
    CxFColor::toDisplayRGB(color, lookup, identity);
    // One lookup per channel, in the order red, green, blue. With the identity matrix these are X,
    // Y and Z over 100, so the first lies at 0.9642 * 255 = 245.9.
    ASSERT_EQ(positions.size(), 3u);
    EXPECT_NEAR(positions[0], 0.9642f * 255, 0.2f);
    EXPECT_NEAR(positions[1], 255.0f, 1e-3f);
    EXPECT_NEAR(color.displayRGB[1], 255, 1);
    EXPECT_NEAR(color.displayRGB[2], int(0.8249f * 255), 1);

    // Values a file can hold but percent can't (+inf and -inf once scaled)
    // make NaN colorimetry: the lookup must still see positions on its row.
    color.spectrum.assign(31, 1e307);
    // The opposite sign matters: 1e307 times 100 exceeds the largest double, about 1.8e308, and
    // becomes infinite. Infinities of one sign would add up to infinity; only the mixture gives
    // NaN.
    color.spectrum[3] = -1e307;
    positions.clear();
    CxFColor::toDisplayRGB(color, lookup, identity);
    ASSERT_EQ(positions.size(), 3u);
    // A NaN position fails both comparisons, so this also catches one that slips through the
    // clamping.
    for (float x : positions) EXPECT_TRUE(x >= 0.0f && x <= 255.0f) << x;
}

TEST(CxFText, namesAndLines)
{
    EXPECT_EQ(utf16ToUtf8(u"Gr\u00fcn"), "Gr_n");
    EXPECT_EQ(utf16ToUtf8(u""), "");
    // The emoji is a surrogate pair, two UTF-16 units, and still becomes a single underscore. Half
    // a pair on its own is an error and throws.
    EXPECT_EQ(utf16ToUtf8(u"a\U0001F600b"), "a_b");
    EXPECT_THROW(utf16ToUtf8(std::u16string(1, char16_t(0xD800))), std::runtime_error);
    EXPECT_EQ(asciiName("\xE2\x82\xAC" "x"), "_x");

    const std::vector<std::string> lines = {"a", "<cc:TagCollection>", "<cc:Tag/>", "</cc:TagCollection>", "b",
                                            "<cc:TagCollection/>", "c", "<cc:TagCollection>", "d"};
    // A self-closing collection removes its own line only, so "c" stays; a collection that is
    // never closed removes everything to the end, so "d" goes.
    EXPECT_EQ(stripTagCollectionLines(lines), (std::vector<std::string>{"a", "b", "c"}));
}

// Spot-ink records straight from their XML.
xmlNodePtr parseRoot(XmlDocHandle& holder, const std::string& text)
{
    // The holder owns the document and the returned root points into it, so the node is valid only
    // while the holder keeps that document. Text that is not well formed gives null.
    holder.reset(xmlReadMemory(text.data(), int(text.size()), nullptr, nullptr, XML_PARSE_NONET));
    return holder ? xmlDocGetRootElement(holder.get()) : nullptr;
}

TEST(SpotInkReader, recordsFromElements)
{
    XmlDocHandle doc;
    xmlNodePtr root = parseRoot(doc, R"(<r>
<SpotInkCharacterisation SpotInkName="Pantone X" SubstrateName="Gloss">
  <MeasurementSet Background="Substrate">
    <Measurement TintLevel="0" ObjectRef="a"/><Measurement TintLevel="25" ObjectRef="b"/>
    <Measurement TintLevel="50" ObjectRef="c"/><Measurement TintLevel="75" ObjectRef="d"/>
    <Measurement TintLevel="100" ObjectRef="e"/><Measurement ObjectRef="skipped"/>
  </MeasurementSet>
  <MeasurementSet Background="Process_Black">
    <Measurement TintLevel="37.9" ObjectRef="f"/><Measurement TintLevel="100"/>
  </MeasurementSet>
  <MeasurementSet><Measurement TintLevel="1" ObjectRef="g"/></MeasurementSet>
</SpotInkCharacterisation>
<SpotInkCharacterisation>
  <SpotInkCharacterisation SpotInkName="A"/><SpotInkCharacterisation SpotInkName="B"/>
</SpotInkCharacterisation>
<SpotInkCharacterisationSet><SpotInkCharacterisation SpotInkName="hidden"/></SpotInkCharacterisationSet>
<Other SpotInkName="no"/>
</r>)");
    ASSERT_NE(root, nullptr);
    std::vector<SpotInkCharacterisation> list;
    EXPECT_TRUE(readSpotInkCharacterisationSet(root, list));
    // "Pantone X", "A" and "B": a characterisation that merely wraps others yields its children
    // and no record of its own. The one nested in a Set element is not reached.
    ASSERT_EQ(list.size(), 3u);
    const SpotInkCharacterisation& first = list[0];
    EXPECT_EQ(first.spotInkName, "Pantone X");
    EXPECT_EQ(first.substrateName, "Gloss");
    EXPECT_EQ(first.substrateType, "None");
    EXPECT_EQ(first.printProcess, "None");
    ASSERT_EQ(first.measurementSets.size(), 2u);   // the set without Background is dropped
    // Six elements, five records: a measurement without TintLevel is left out, whereas one without
    // ObjectRef is kept, as the next set shows.
    EXPECT_EQ(first.measurementSets[0].measurements.size(), 5u);
    ASSERT_EQ(first.measurementSets[1].measurements.size(), 2u);
    // Levels are cut to whole percent, so 37.9 becomes 37.
    EXPECT_FLOAT_EQ(first.measurementSets[1].measurements[0].first, 37.0f);
    EXPECT_EQ(first.measurementSets[1].measurements[1].second, "");
    EXPECT_EQ(list[1].spotInkName, "A");
    EXPECT_EQ(list[2].spotInkName, "B");
}

} // namespace
} // namespace orvane
