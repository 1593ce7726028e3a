#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

/// A reviewer's note, a reply or a sign-off: the server's fields and one
/// markup document (the drawing, the text and a sign-off's decision). Owned
/// by its image or by its parent note; one thread at a time.
class qvlProofNoteBase {
public:
    qvlProofNoteBase();
    virtual ~qvlProofNoteBase() = default;
    /// Brings an fx snapshot into the markup (only notes have one).
    virtual void writeMarkup() {}
    virtual bool hasFxSnapshot() const { return false; }

    /// The attribute of the root's first child of that name; empty when the
    /// markup does not parse or holds none.
    std::string getMarkupAttribute(const std::string& element, const std::string& attribute) const;
    void setMarkupAttribute(const std::string& value, const std::string& element, const std::string& attribute);
    /// The text of `<child>` inside `parent`, found by a plain text scan.
    std::string getMarkupElementText(const std::string& child, const std::string& parent) const;
    /// Replaces or inserts the child's text, then refreshes the snapshot.
    void setMarkupElementText(const std::string& text, const std::string& child, const std::string& parent);

    std::string getSigneeStatus() const { return getMarkupAttribute("status", "signee"); }
    void setSigneeStatus(const std::string& signee) { setMarkupAttribute(signee, "status", "signee"); }
    std::string getStatusName() const { return getMarkupAttribute("status", "name"); }
    void setStatusName(const std::string& statusName);
    /// Red, green, blue from "0xrrggbb", each 0..1; black for a colour text
    /// that is missing or not of that form.
    std::array<float, 3> getStatusColor() const;
    void setStatusColor(float red, float green, float blue);
    std::string getMarkupText() const { return getMarkupElementText("text", "markup"); }
    void setMarkupText(const std::string& text) { setMarkupElementText(text, "text", "markup"); }
    std::string getSignoffComments() const { return getMarkupElementText("comments", "signoff"); }
    void setSignoffComments(const std::string& text) { setMarkupElementText(text, "comments", "signoff"); }

    std::int32_t NoteID = 0;
    std::int32_t ParentNoteID = -1;
    std::int32_t ObjectID = 0;
    std::int32_t noteNumber = 0;
    std::string noteType;
    std::string Username;
    std::int32_t uid = 0;
    std::string firstName;
    std::string lastName;
    std::string createDate;
    std::string modDate;
    bool deleted = false;
    std::int32_t pageNumber = 0;
    bool lockObjectForUser = false;
    std::int32_t fileVersion = 0;
    std::string fileName;
    std::string markupXML;
    std::string markupRoot;
    std::string signoffStatus;
};

/// A note or a reply to one; a top-level note owns its replies.
class qvlProofNote : public qvlProofNoteBase {
public:
    qvlProofNote();
    void writeMarkup() override;
    bool hasFxSnapshot() const override { return hasFx; }

    std::vector<std::unique_ptr<qvlProofNote>> replies;
    bool hasFx = false;
    std::string environment;
    float zoom = 1.0f;
    float curvature = 0.0f;
    std::array<float, 4> objectRotation{};
    std::array<float, 4> cameraRotation{};
};

/// An approval decision on an image.
class qvlProofSignoff : public qvlProofNoteBase {
public:
    qvlProofSignoff();
    /// Withdraws the sign-off: void="true" and a grey status colour.
    void setVoid();

    bool isVoid = false;
};

/// Reads the first fx snapshot of the markup into the note's fields.
void parseFxData(qvlProofNote& note);

} // namespace orvane
