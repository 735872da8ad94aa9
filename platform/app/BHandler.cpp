/*
 * Keeps a handler's name, its looper and the token that identifies it.
 */
#include "app/BHandler.h"

namespace {

// Relaxed increments suffice, since only uniqueness matters.
std::atomic<uint64> gNextToken { 1 };

} // namespace

BHandler::BHandler(const char* name)
    : fName(name ? name : "")
    , fToken(gNextToken.fetch_add(1, std::memory_order_relaxed))
{ }

BHandler::~BHandler() = default;

void BHandler::MessageReceived(BMessage*) { }

BLooper* BHandler::Looper() const
{
    return fLooper.load(std::memory_order_acquire);
}

const char* BHandler::Name() const
{
    return fName.c_str();
}

void BHandler::SetName(const char* name)
{
    fName = name ? name : "";
}

void BHandler::SetLooper(BLooper* looper)
{
    // Pairs with the acquire load in Looper(): whoever sees the pointer sees the writes before it.
    fLooper.store(looper, std::memory_order_release);
}
