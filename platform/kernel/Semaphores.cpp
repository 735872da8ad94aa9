// Counting semaphores. Waiters queue oldest first; a release hands its unit straight to the
// oldest waiter, so a unit is never taken by a newcomer while others wait.
#include "kernel/Kernel.h"
#include "kernel/KernelWait.h"
#include "kernel/MutexLocker.h"
#include "kernel/WaitQueue.h"

#include <map>
#include <memory>

namespace {

// The semaphore table's lock, for the table and each semaphore's count and queue. Never
// destroyed: detached threads may still use semaphores while the process exits.
Mutex& table_lock()
{
    static Mutex* lock = new Mutex;
    return *lock;
}

struct Semaphore {
    sem_id id;
    std::string name;
    int32 count GUARDED_BY(table_lock());
    WaitQueue waiters GUARDED_BY(table_lock());
};

struct SemaphoreTable {
    std::map<sem_id, std::unique_ptr<Semaphore>> sems GUARDED_BY(table_lock());
    sem_id nextId GUARDED_BY(table_lock()) = 1;
};

SemaphoreTable& table()
{
    static SemaphoreTable* instance = new SemaphoreTable;
    return *instance;
}

Semaphore* find_sem(sem_id sem) REQUIRES(table_lock())
{
    auto& sems = table().sems;
    auto found = sems.find(sem);
    return found != sems.end() ? found->second.get() : nullptr;
}

void give_unit(Semaphore* sem) REQUIRES(table_lock())
{
    if (WaitNode* waiter = sem->waiters.PopFront())
        waiter->Complete(WaitNode::kGranted);
    else
        sem->count++;
}

// Returns the status, or sets *endNow when the killed caller must end (after this frame is gone).
status_t acquire(sem_id id, bigtime_t timeout, bool* endNow)
{
    WaitNode node(kernel::current_parker());
    node.parker->Reset();
    Semaphore* sem;
    {
        MutexLocker guard(table_lock());
        sem = find_sem(id);
        if (sem == nullptr)
            return B_BAD_SEM_ID;
        if (sem->count > 0) {
            sem->count--;
            return B_OK;
        }
        if (timeout == 0)
            return B_TIMED_OUT;
        sem->waiters.PushBack(&node);
    }

    bigtime_t deadline = timeout > 0 ? kernel::monotonic_now() + timeout : -1;
    kernel::set_wait_state(kernel::kWaitSemaphore);
    uint32 status = kernel::wait_for_node(node, deadline);
    kernel::set_wait_state(kernel::kNotWaiting);
    if (status == kernel::kWaitInterrupted || status == kernel::kWaitTimedOut) {
        MutexLocker guard(table_lock());
        // While the node waits its semaphore exists: deleting it completes every waiter.
        uint32 now = node.status.load(std::memory_order_relaxed);
        if (now == WaitNode::kWaiting)
            sem->waiters.Remove(&node);
        else if (now == WaitNode::kGranted && status == kernel::kWaitTimedOut)
            return B_OK; // the unit came in time after all
        else if (now == WaitNode::kGranted && (sem = find_sem(id)) != nullptr)
            give_unit(sem); // a killed thread takes nothing with it
        if (status == kernel::kWaitTimedOut)
            return B_TIMED_OUT;
        *endNow = kernel::must_end();
        return B_INTERRUPTED;
    }
    return status == WaitNode::kGranted ? B_OK : B_BAD_SEM_ID;
}

} // namespace

sem_id create_sem(int32 count, const char* name)
{
    kernel::kill_point();
    if (count < 0)
        return B_BAD_VALUE;
    auto sem = std::make_unique<Semaphore>();
    sem->name = name != nullptr ? name : "";
    MutexLocker guard(table_lock());
    sem->count = count;
    if (table().nextId == INT32_MAX)
        return B_NO_MORE_SEMS;
    sem->id = table().nextId++;
    sem_id id = sem->id;
    table().sems[id] = std::move(sem);
    return id;
}

status_t acquire_sem(sem_id sem)
{
    return acquire_sem_timeout(sem, -1);
}

status_t acquire_sem_timeout(sem_id sem, bigtime_t timeout)
{
    kernel::kill_point();
    if (kernel::kill_pending())
        return B_INTERRUPTED;
    bool endNow = false;
    status_t status = acquire(sem, timeout, &endNow);
    if (endNow)
        kernel::end_killed_thread();
    return status;
}

status_t release_sem(sem_id id)
{
    kernel::kill_point();
    MutexLocker guard(table_lock());
    Semaphore* sem = find_sem(id);
    if (sem == nullptr)
        return B_BAD_SEM_ID;
    if (sem->waiters.IsEmpty() && sem->count == INT32_MAX)
        return B_BAD_VALUE;
    give_unit(sem);
    return B_OK;
}

status_t delete_sem(sem_id id)
{
    kernel::kill_point();
    std::unique_ptr<Semaphore> sem;
    {
        MutexLocker guard(table_lock());
        auto found = table().sems.find(id);
        if (found == table().sems.end())
            return B_BAD_SEM_ID;
        sem = std::move(found->second);
        table().sems.erase(found);
        sem->waiters.CompleteAll(WaitNode::kGone);
    }
    return B_OK;
}

std::vector<sem_info> list_sems()
{
    kernel::kill_point();
    std::vector<sem_info> infos;
    MutexLocker guard(table_lock());
    // As elsewhere, a semaphore with waiters shows a negative count: minus the number waiting.
    for (const auto& [id, sem] : table().sems)
        infos.push_back({ id, sem->name, sem->count - sem->waiters.Count() });
    return infos;
}
