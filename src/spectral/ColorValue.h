#pragma once

#include <string>

namespace orvane {

/// A colour that arrives as text (a paper or substrate colour from the proof
/// server, a colour picked for a document or a view), turned into XYZ once, on
/// parse. A plain record, copied by value; not shared between threads.
struct ColorValue {
    std::string name;                  ///< set by the user of the value; parse leaves it alone
    float Lab[3] = {0, 0, 0};          ///< L*, a*, b*; set only by the Lab form
    float XYZ[3] = {0, 0, 0};          ///< on the scale where the white has Y = 1
    float whitePoint[3] = {0, 0, 0};   ///< 0..100 scale; X = 0 means D50
    int spectralStart = 400;           ///< nm
    int spectralEnd = 700;             ///< nm
    int spectralStep = 10;             ///< nm

    /// RGB white (the packed value 16777215), Lab 0, white point 0.
    ColorValue();

    /// Two forms. A packed RGB integer ("16777215", red in bits 16..23): XYZ of
    /// the RGB through the fixed RGB matrix, Lab untouched. "name_L|a|b": Lab
    /// from the three numbers after the first "_", XYZ against the white point;
    /// any other count of numbers changes nothing. Empty text changes nothing.
    /// Text that holds no number reads as 0; nothing here fails.
    void parse(const std::string& text);
};

} // namespace orvane
