// Threads, sleeping and time. Semaphores are in Semaphores.cpp.
#include "kernel/Kernel.h"

#include "kernel/KernelDebug.h"
#include "kernel/KernelWait.h"
#include "kernel/LockOrder.h"
#include "kernel/MutexLocker.h"
#include "kernel/ThreadRecord.h"
#include "kernel/ThreadSpawner.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cxxabi.h>
#include <map>
#include <memory>
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace {

using RecordRef = std::shared_ptr<ThreadRecord>;

// Never destroyed: detached threads may still run while the process exits.
struct ThreadTable {
    std::map<thread_id, RecordRef> threads GUARDED_BY(kernel::thread_table_lock());
    thread_id nextId GUARDED_BY(kernel::thread_table_lock()) = 1;
};

ThreadTable& table()
{
    static ThreadTable* instance = new ThreadTable;
    return *instance;
}

} // namespace

Mutex& kernel::thread_table_lock()
{
    static Mutex* lock = new Mutex;
    return *lock;
}

namespace {

RecordRef find_record(thread_id thread) REQUIRES(kernel::thread_table_lock())
{
    auto& threads = table().threads;
    auto found = threads.find(thread);
    return found != threads.end() ? found->second : RecordRef();
}

// Normal priority is the process's own nice value, each step below it one nice step up. Higher
// priorities are tried as lower nice values, which need privilege; refused, they stay normal.
int nice_for_priority(int32 priority)
{
    // With a process nice value of 0, a priority 3 above normal gives -3, and one 30 below gives
    // 30, cut to 19.
    return std::clamp(ThreadSpawner::ProcessNice() + B_NORMAL_PRIORITY - priority, -20, 19);
}

void apply_priority(int32 priority)
{
    // Linux keeps a nice value for each thread, so passing a thread id changes this thread alone.
    pid_t tid = gettid();
    int nice = nice_for_priority(priority);
    if (setpriority(PRIO_PROCESS, id_t(tid), nice) != 0 && nice < ThreadSpawner::ProcessNice())
        setpriority(PRIO_PROCESS, id_t(tid), ThreadSpawner::ProcessNice());
}

status_t run_function(ThreadRecord* record)
{
    // Suspended until resumed (the record starts in that wait state); a kill in the meantime
    // ends the thread here.
    for (;;) {
        kernel::kill_point();
        bool suspended;
        {
            MutexLocker guard(kernel::thread_table_lock());
            suspended = record->suspended;
        }
        if (!suspended)
            break;
        record->parker->Park(-1);
    }
    kernel::set_wait_state(kernel::kNotWaiting);

    try {
        return record->function(record->argument);
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        fprintf(stderr, "thread \"%s\" (%d) ended by an uncaught exception\n", record->name.c_str(),
            int(record->id));
        return B_ERROR;
    }
}

void finish_thread(ThreadRecord* record, status_t result)
{
    // Its locks stay held for good, and a later thread may even get the same lock identity.
    if (tlSelf.heldLocks > 0)
        fprintf(stderr, "thread \"%s\" (%d) ended holding %d window lock level(s)\n",
            record->name.c_str(), int(record->id), int(tlSelf.heldLocks));
    {
        MutexLocker guard(kernel::thread_table_lock());
        record->self = nullptr;
        while (WaitNode* joiner = record->joiners.PopFront()) {
            joiner->value = result;
            joiner->Complete(WaitNode::kGranted);
        }
        table().threads.erase(record->id);
    }
    // Nothing can reach this thread by id any more; stray wakes of the parker are harmless.
    tlSelf.record = nullptr;
    tlSelf.killed.store(false, std::memory_order_relaxed);
    tlSelf.parker = nullptr;
    Parker::Release(record->parker);
    ThreadSpawner::Ended(nice_for_priority(record->priority));
}

void* thread_entry(void* boxed)
{
    RecordRef record = std::move(*static_cast<RecordRef*>(boxed));
    delete static_cast<RecordRef*>(boxed);
    ThreadRecord* r = record.get();

    char osName[16];
    snprintf(osName, sizeof osName, "%s", r->name.c_str());
    pthread_setname_np(pthread_self(), osName);
    apply_priority(r->priority);

    tlSelf.record = r;
    tlSelf.parker = r->parker;
    tlSelf.heldLocks = 0;
    tlSelf.lastUnlockHook = nullptr;
    {
        MutexLocker guard(kernel::thread_table_lock());
        r->self = &tlSelf;
        r->tid = gettid();
        tlSelf.killed.store(r->killed, std::memory_order_relaxed);
        r->startNode->Complete(WaitNode::kGranted);
        r->startNode = nullptr;
    }

    // A kill anywhere in the thread's function lands here; its frames are abandoned.
    volatile status_t result = B_INTERRUPTED;
    if (sigsetjmp(r->exitJump, 0) == 0)
        result = run_function(r);
    finish_thread(r, result);
    return nullptr;
}

status_t wait_for_record(thread_id thread, status_t* result, bool* endNow)
{
    WaitNode node(kernel::current_parker());
    node.parker->Reset();
    RecordRef record;
    {
        MutexLocker guard(kernel::thread_table_lock());
        record = find_record(thread);
        if (!record)
            return B_BAD_THREAD_ID;
        if (record->self == &tlSelf)
            return B_NOT_ALLOWED; // it could never end
        // A suspended thread would never end either: waiting for it starts it.
        if (record->suspended) {
            record->suspended = false;
            record->parker->Unpark();
        }
        record->joiners.PushBack(&node);
        kernel::note_waiting_for_thread(record->self, record->killed);
    }

    kernel::set_wait_state(kernel::kWaitThread);
    uint32 status = kernel::wait_for_node(node, -1);
    kernel::set_wait_state(kernel::kNotWaiting);
    kernel::note_thread_wait_over();
    if (status != WaitNode::kGranted) {
        MutexLocker guard(kernel::thread_table_lock());
        if (node.status.load(std::memory_order_relaxed) == WaitNode::kWaiting)
            record->joiners.Remove(&node);
        *endNow = kernel::must_end();
        return B_INTERRUPTED;
    }
    if (result != nullptr)
        *result = node.value;
    return B_OK;
}

} // namespace

thread_id spawn_thread(thread_func function, const char* name, int32 priority, void* argument)
{
    kernel::kill_point();
    if (function == nullptr)
        return B_BAD_VALUE;

    auto record = std::make_shared<ThreadRecord>();
    record->name = name != nullptr ? name : "";
    record->priority = priority;
    record->function = function;
    record->argument = argument;
    record->parker = Parker::Acquire();

    WaitNode started(kernel::current_parker());
    started.parker->Reset();
    thread_id id;
    {
        MutexLocker guard(kernel::thread_table_lock());
        if (table().nextId == INT32_MAX) {
            Parker::Release(record->parker);
            return B_NO_MORE_THREADS;
        }
        id = table().nextId++;
        record->id = id;
        record->startNode = &started;
        table().threads[id] = record;
    }

    auto* boxed = new RecordRef(record);
    int error = ThreadSpawner::Create(thread_entry, boxed, nice_for_priority(priority));
    if (error != 0) {
        delete boxed;
        {
            MutexLocker guard(kernel::thread_table_lock());
            table().threads.erase(id);
        }
        Parker::Release(record->parker);
        // A stack that cannot be mapped fails as EAGAIN, as a limit on threads does.
        return error == EAGAIN || error == ENOMEM ? B_NO_MEMORY : B_NO_MORE_THREADS;
    }

    // The thread names itself and sets its priority before it reports in, so both show in the
    // OS's tools from the moment spawn_thread returns.
    while (started.status.load(std::memory_order_acquire) == WaitNode::kWaiting)
        started.parker->Park(-1);
    return id;
}

status_t resume_thread(thread_id thread)
{
    kernel::kill_point();
    MutexLocker guard(kernel::thread_table_lock());
    RecordRef record = find_record(thread);
    if (!record)
        return B_BAD_THREAD_ID;
    if (!record->suspended)
        return B_BAD_THREAD_STATE;
    record->suspended = false;
    record->parker->Unpark();
    return B_OK;
}

status_t wait_for_thread(thread_id thread, status_t* result)
{
    kernel::kill_point();
    bool endNow = false;
    status_t status = wait_for_record(thread, result, &endNow);
    if (endNow)
        kernel::end_killed_thread();
    return status;
}

status_t kill_thread(thread_id thread)
{
    kernel::kill_point();
    bool self = false;
    {
        MutexLocker guard(kernel::thread_table_lock());
        RecordRef record = find_record(thread);
        if (!record)
            return B_BAD_THREAD_ID;
        record->killed = true;
        if (record->self != nullptr) {
            record->self->killed.store(true, std::memory_order_seq_cst);
            self = record->self == &tlSelf;
        }
        record->parker->Unpark();
    }
    if (self)
        kernel::kill_point();
    return B_OK;
}

int32 count_held_locks()
{
    return tlSelf.heldLocks;
}

thread_id find_thread(const char* name)
{
    kernel::kill_point();
    if (name == nullptr)
        return tlSelf.record != nullptr ? tlSelf.record->id : -1;
    MutexLocker guard(kernel::thread_table_lock());
    for (const auto& [id, record] : table().threads) {
        if (record->name == name)
            return id;
    }
    return B_NAME_NOT_FOUND;
}

status_t snooze(bigtime_t microseconds)
{
    kernel::kill_point();
    if (microseconds <= 0)
        return B_OK;
    return kernel::sleep_until(kernel::monotonic_now() + microseconds, kernel::kWaitSnooze);
}

namespace kernel {

// The deadline is an absolute time, so an early wake just goes round again without lengthening the
// sleep. A deadline already past returns without parking.
status_t sleep_until(bigtime_t deadline, WaitState state)
{
    Parker* parker = current_parker();
    set_wait_state(state);
    status_t status = B_OK;
    for (;;) {
        if (kill_pending()) {
            status = B_INTERRUPTED;
            break;
        }
        if (monotonic_now() >= deadline)
            break;
        parker->Park(deadline);
    }
    set_wait_state(kNotWaiting);
    // Comes after the wait state is reset; B_INTERRUPTED reaches the caller only if this returns
    // with the kill still pending.
    kill_point();
    return status;
}

} // namespace kernel

bigtime_t system_time()
{
    kernel::kill_point();
    return kernel::monotonic_now();
}

std::vector<thread_info> list_threads()
{
    kernel::kill_point();
    std::vector<thread_info> infos;
    MutexLocker guard(kernel::thread_table_lock());
    for (const auto& [id, record] : table().threads)
        infos.push_back({ id, record->name, record->priority, record->suspended });
    return infos;
}

kernel::WaitState get_thread_wait_state(thread_id thread)
{
    MutexLocker guard(kernel::thread_table_lock());
    RecordRef record = find_record(thread);
    return record ? kernel::WaitState(record->waitState.load(std::memory_order_relaxed))
                  : kernel::kNotWaiting;
}

pid_t get_thread_os_id(thread_id thread)
{
    MutexLocker guard(kernel::thread_table_lock());
    RecordRef record = find_record(thread);
    return record ? record->tid : 0;
}
