// Something that receives messages in a looper's thread.
#pragma once

#include "support/Types.h"

#include <atomic>
#include <string>

class BLooper;
class BMessage;

class BHandler {
public:
    explicit BHandler(const char* name = nullptr);
    virtual ~BHandler();
    BHandler(const BHandler&) = delete;
    BHandler& operator=(const BHandler&) = delete;

    // Called in the looper's thread with the looper locked. The base does nothing.
    virtual void MessageReceived(BMessage* message);

    // May be read from any thread.
    BLooper* Looper() const;
    const char* Name() const;
    void SetName(const char* name);

protected:
    // Set by the looper (or window) that the handler joins or leaves.
    void SetLooper(BLooper* looper);
    friend class BLooper;

private:
    std::string fName;
    std::atomic<BLooper*> fLooper { nullptr };
    // Unique for the life of the process: a message names its target by it, so a message for a
    // handler that has left (or died, and whose address was reused) is recognised and dropped.
    const uint64 fToken;
};
