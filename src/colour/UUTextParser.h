#pragma once

#include <cstdint>
#include <vector>

#include "colour/UUBase.h"

namespace orvane {

/// The colour SDK's text buffer: one growable text with a read position,
/// searches (key = value records, spans between markers, XML elements),
/// in-place edits and line writers (key = value lines, indented XML).
/// One object, one thread.
class UUTextParser : public UUBase {
public:
    UUTextParser();
    ~UUTextParser() override;

    int init(std::int16_t keepBase) override;
    int reset(std::int16_t keep) override;

    // Buffer and position.
    virtual int clear();
    virtual int setText(const char* bytes, std::int64_t count);
    virtual int loadFile(const char* path);
    virtual int getText(char* destination, std::int64_t maximum);
    virtual int setPosition(std::int32_t offset);
    /// Writes the text up to its first zero with CR LF line ends; 7007 when
    /// the file cannot be written.
    virtual int saveFile(const char* path);

    // Searching.
    virtual char* findMatching(const char* closer, const char* opener);
    virtual char* find(const char* pattern);
    virtual char* findBackward(const char* pattern);
    virtual int getBetween(const char* prefix, const char* suffix, char* destination, std::int64_t maximum);
    virtual int getElement(const char* name, char* destination, std::int64_t maximum);
    virtual bool getBool(const char* key, bool fallback);
    virtual double getDouble(const char* key, double fallback);
    virtual const char* getString(const char* key, const char* fallback);
    virtual const char* getBraced(const char* key, const char* fallback);

    // Editing.
    virtual int replace(const char* oldText, const char* newText);
    virtual int replaceRange(std::int64_t start, std::int64_t end, const char* text);
    /// Replaces every occurrence once, moving on behind each inserted text.
    virtual int replaceAll(const char* oldText, const char* newText);
    virtual int replaceSpan(std::int64_t from, std::int64_t to, const char* text);
    virtual int replaceBetween(const char* prefix, const char* suffix, const char* text);
    virtual int insert(const char* bytes, std::int64_t count);
    virtual int append(const char* bytes, std::int64_t count);

    // Writing.
    virtual int newLine();
    virtual int writeIndent(int count);
    virtual int writeBool(const char* prefix, int flag);
    virtual int writeInt(const char* prefix, long value);
    virtual int writeDouble(const char* prefix, double value);
    virtual int writeString(const char* prefix, const char* text);
    virtual int setIndent(const char* text);
    virtual int setXmlHeader(const char* text);
    virtual int beginDocument();
    virtual int openElement(const char* name, const char* attributes);
    virtual int writeComment(const char* text);
    virtual int writeText(const char* text);
    virtual int writeReal(double value);
    virtual int writeLong(long value);
    virtual int writeTrueFalse(bool flag);
    virtual int closeElement();
    virtual int closeAll();

    // Base64; the caller frees the out buffer with std::free.
    virtual int base64Encode(const std::uint8_t* bytes, std::int64_t count, char** out, std::int64_t* outLength);
    virtual int base64Decode(const char* text, std::int64_t count, std::uint8_t** out, std::int64_t* outLength);

    /// The text (null while empty); zero-terminated.
    char* data() { return myBuffer.empty() ? nullptr : myBuffer.data(); }
    const char* data() const { return myBuffer.empty() ? nullptr : myBuffer.data(); }

    std::int64_t length = 0;
    std::int64_t capacity = 0;
    std::int32_t position = 0;
    char stringResult[256] = {};
    std::int32_t found = 0;
    char indent[16] = {};
    char xmlHeader[256] = {};
    std::int32_t depth = 0;
    char elementStack[32][64] = {};
    std::int32_t lastStart = -1;
    std::uint8_t lineStartOnly = 0;
    char braceResult[8192] = {};

private:
    void resetFields();
    int spliceAt(std::int64_t from, std::int64_t to, const char* text, std::int64_t textLength);
    int keyValue(const char* format, const char* key, const char* suffix, char* out, std::int64_t maximum);
    std::vector<char> myBuffer;  ///< length + 1 bytes at least, zero-terminated
};

} // namespace orvane
