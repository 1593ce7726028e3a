#include "session/RecordCheck.h"

namespace orvane {

std::shared_ptr<const ThreadOwner> mainLoopRecordOwner()
{
    // Never destroyed: a record may check while the process ends.
    static const auto* owner = new std::shared_ptr<const ThreadOwner>(
        std::make_shared<ThreadOwner>("a record of the main loop"));
    return *owner;
}

} // namespace orvane
