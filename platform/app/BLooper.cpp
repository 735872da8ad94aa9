#include "app/BLooper.h"

#include "app/BMessage.h"
#include "app/LooperThread.h"
#include "kernel/Kernel.h"
#include "kernel/MutexLocker.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace {

// The loopers that exist. Posting checks here before it touches the looper, and a looper leaves
// before any of it is freed, so a thread that posts to a looper just as it goes away (a view's
// own thread, say, which its destructor has killed but which has not reached a kill point yet)
// gets an error instead of writing into freed memory. Never destroyed: loopers may outlive
// static destruction.
struct Registry {
    Mutex lock;
    std::unordered_set<const BLooper*> loopers GUARDED_BY(lock);
};

Registry& registry()
{
    static auto* instance = new Registry;
    return *instance;
}

thread_local bool tlLooperThread = false;

} // namespace

bool is_looper_thread()
{
    return tlLooperThread;
}

// The queue has a mutex of its own, held only to push or pop, so that posting never waits for the
// looper's lock. The table of handlers by token belongs to the looper's lock; the table of tokens
// by handler, which posting reads (never touching the handler itself, which may be going away),
// to the queue's mutex.
struct BLooper::Queue {
    struct Entry {
        BMessage* message = nullptr;
        std::function<void(BHandler*)> task;
        uint64 target = 0;
    };

    Mutex mutex;
    std::condition_variable wake;
    std::deque<Entry> entries GUARDED_BY(mutex);
    bool quitRequested GUARDED_BY(mutex) = false;

    std::unordered_map<uint64, BHandler*> handlers;
    std::unordered_map<const BHandler*, uint64> tokens GUARDED_BY(mutex);
    std::atomic<uint64> delivered { 0 };

    ~Queue()
    {
        MutexLocker queue(mutex);
        for (Entry& entry : entries)
            delete entry.message;
    }
};

BLooper::BLooper(const char* name, int32 priority)
    : BHandler(name)
    , fQueue(new Queue)
    , fPriority(priority)
{
    fQueue->handlers.emplace(fToken, this);
    {
        MutexLocker queue(fQueue->mutex);
        fQueue->tokens.emplace(this, fToken);
    }
    SetLooper(this);
    Registry& registered = registry();
    MutexLocker guard(registered.lock);
    registered.loopers.insert(this);
}

BLooper::~BLooper()
{
    {
        Registry& registered = registry();
        MutexLocker guard(registered.lock);
        registered.loopers.erase(this);
    }
    delete fQueue;
}

thread_id BLooper::Run()
{
    if (fThread >= 0)
        return fThread;
    const std::string name = ThreadName();
    const thread_id thread = spawn_thread(LoopEntry, name.c_str(), fPriority, this);
    if (thread < 0)
        return thread;
    fThread = thread;
    resume_thread(thread);
    return thread;
}

std::string BLooper::ThreadName() const
{
    return Name();
}

int32 BLooper::LoopEntry(void* looper)
{
    static_cast<BLooper*>(looper)->Loop();
    return 0;
}

void BLooper::Loop()
{
    tlLooperThread = true;
    bool idle = true;
    for (;;) {
        Queue::Entry entry;
        {
            MutexLocker queue(fQueue->mutex);
            if (fQueue->entries.empty() && !fQueue->quitRequested && !idle) {
                // Idle once after a run of deliveries, outside the queue's mutex.
                queue.Unlock();
                if (fLock.Lock()) {
                    Idle();
                    fLock.Unlock();
                }
                idle = true;
                continue;
            }
            while (!fQueue->quitRequested && fQueue->entries.empty())
                queue.Wait(fQueue->wake);
            if (fQueue->quitRequested)
                break;
            entry = std::move(fQueue->entries.front());
            fQueue->entries.pop_front();
        }
        idle = false;
        if (!fLock.Lock()) {
            delete entry.message;
            break;
        }
        auto found = fQueue->handlers.find(entry.target);
        if (found != fQueue->handlers.end()) {
            if (entry.message) {
                fQueue->delivered.store(fQueue->delivered.load(std::memory_order_relaxed) + 1,
                    std::memory_order_relaxed);
                DispatchMessage(entry.message, found->second);
            } else if (entry.task) {
                entry.task(found->second);
            }
        }
        fLock.Unlock();
        delete entry.message;
    }
    Finish();
}

void BLooper::Finish()
{
    // Waits for whoever holds the lock now (a tick thread in the middle of a cycle, say) before
    // anything goes away; later Lock() calls fail.
    fLock.Lock();
    Dismantle();
    {
        MutexLocker queue(fQueue->mutex);
        for (Queue::Entry& entry : fQueue->entries)
            delete entry.message;
        fQueue->entries.clear();
    }
    fLock.Close();
    fLock.Unlock();
    delete this;
}

void BLooper::Quit()
{
    fQuitting.store(true, std::memory_order_release);
    const thread_id thread = fThread;
    if (thread >= 0 && find_thread(nullptr) == thread) {
        // From a delivery: the loop ends when it returns.
        MutexLocker queue(fQueue->mutex);
        fQueue->quitRequested = true;
        return;
    }
    while (fLock.IsLockedByCurrentThread())
        fLock.Unlock();
    if (thread < 0) {
        Finish();
        return;
    }
    {
        // Woken under the mutex: once it is released the looper may be gone.
        MutexLocker queue(fQueue->mutex);
        fQueue->quitRequested = true;
        fQueue->wake.notify_one();
    }
    status_t result;
    wait_for_thread(thread, &result);
}

void BLooper::Dismantle() { }

bool BLooper::Lock()
{
    // Once quitting, only the thread dismantling the looper (which holds the lock) may relock.
    if (fQuitting.load(std::memory_order_acquire) && !fLock.IsLockedByCurrentThread())
        return false;
    return fLock.Lock();
}

void BLooper::Unlock()
{
    fLock.Unlock();
}

bool BLooper::IsLocked() const
{
    return fLock.IsLockedByCurrentThread();
}

int32 BLooper::CountLocks() const
{
    return fLock.CountLocks();
}

uint64 BLooper::LockAcquisitions() const
{
    return fLock.Acquisitions();
}

status_t BLooper::PostMessage(uint32 what, BHandler* target, BHandler* replyTo)
{
    BMessage message(what);
    return PostMessage(&message, target, replyTo);
}

status_t BLooper::PostMessage(BMessage* message, BHandler* target, BHandler*)
{
    if (!message)
        return B_BAD_VALUE;
    return Enqueue(new BMessage(*message), nullptr, target);
}

status_t BLooper::PostTask(BHandler* target, std::function<void(BHandler*)> task)
{
    if (!task)
        return B_BAD_VALUE;
    return Enqueue(nullptr, std::move(task), target);
}

status_t BLooper::Enqueue(BMessage* message, std::function<void(BHandler*)> task, BHandler* target)
{
    std::unique_ptr<BMessage> owned(message);
    if (!target)
        target = this;
    Registry& registered = registry();
    MutexLocker registeredGuard(registered.lock);
    if (!registered.loopers.count(this))
        return B_BAD_VALUE;
    MutexLocker queue(fQueue->mutex);
    if (fQueue->quitRequested || fQuitting.load(std::memory_order_acquire))
        return B_NOT_ALLOWED;
    auto found = fQueue->tokens.find(target);
    if (found == fQueue->tokens.end())
        return B_BAD_VALUE;
    fQueue->entries.push_back(Queue::Entry { owned.release(), std::move(task), found->second });
    fQueue->wake.notify_one();
    return B_OK;
}

thread_id BLooper::Thread() const
{
    return fThread;
}

uint64 BLooper::MessagesDelivered() const
{
    return fQueue->delivered.load(std::memory_order_relaxed);
}

void BLooper::AddHandler(BHandler* handler)
{
    if (!handler)
        return;
    fQueue->handlers[handler->fToken] = handler;
    {
        MutexLocker queue(fQueue->mutex);
        fQueue->tokens[handler] = handler->fToken;
    }
    handler->SetLooper(this);
}

bool BLooper::RemoveHandler(BHandler* handler)
{
    if (!handler || handler == this || !fQueue->handlers.erase(handler->fToken))
        return false;
    {
        MutexLocker queue(fQueue->mutex);
        fQueue->tokens.erase(handler);
    }
    handler->SetLooper(nullptr);
    return true;
}

void BLooper::DispatchMessage(BMessage* message, BHandler* target)
{
    target->MessageReceived(message);
}

void BLooper::Idle() { }
