#include "platform/ProcessGroups.h"
#include "platform/WideText_win.h"

#include <map>
#include <mutex>

// A job object per adopted child: everything the child starts joins its job,
// and ending the job ends them all.
namespace platform {

namespace {

std::mutex jobsLock;
std::map<std::int64_t, HANDLE> &Jobs()
{
    static std::map<std::int64_t, HANDLE> jobs;
    return jobs;
}

// Whether a process of this id runs in the job. Once the child the job was
// made for has ended, only a new child that was given the same id (Wine
// hands ids out again at once) can: that job is the new child's.
bool RunsProcess(HANDLE job, std::int64_t id)
{
    struct {
        JOBOBJECT_BASIC_PROCESS_ID_LIST list;
        ULONG_PTR more[255];
    } ids{};
    if (!::QueryInformationJobObject(job, JobObjectBasicProcessIdList, &ids, sizeof ids, nullptr))
        return false;
    for (DWORD i = 0; i < ids.list.NumberOfProcessIdsInList; ++i) {
        if (ids.list.ProcessIdList[i] == static_cast<ULONG_PTR>(id))
            return true;
    }
    return false;
}

} // namespace

void LeadOwnProcessGroup()
{
}

void EndWithParent(std::int64_t)
{
}

void AdoptIntoGroup(std::int64_t childId)
{
    if (childId <= 0)
        return;
    const HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    if (!job)
        return;
    // Closing the job's last handle ends what is left in it, also when this
    // program ends first.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    ::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    const HANDLE child = ::OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, static_cast<DWORD>(childId));
    if (!child || !::AssignProcessToJobObject(job, child)) {
        if (child)
            ::CloseHandle(child);
        ::CloseHandle(job);
        return;
    }
    ::CloseHandle(child);
    const std::lock_guard<std::mutex> locked(jobsLock);
    if (const auto earlier = Jobs().find(childId); earlier != Jobs().end())
        ::CloseHandle(earlier->second);
    Jobs()[childId] = job;
}

void ForgetGroup(std::int64_t childId)
{
    HANDLE job = nullptr;
    {
        const std::lock_guard<std::mutex> locked(jobsLock);
        // Closing a new child's job would end that child.
        if (const auto found = Jobs().find(childId); found != Jobs().end() && !RunsProcess(found->second, childId)) {
            job = found->second;
            Jobs().erase(found);
        }
    }
    if (job)
        ::CloseHandle(job);
}

void EndProcessGroup(std::int64_t childId)
{
    if (childId <= 0)
        return;
    HANDLE job = nullptr;
    {
        const std::lock_guard<std::mutex> locked(jobsLock);
        if (const auto found = Jobs().find(childId); found != Jobs().end()) {
            job = found->second;
            Jobs().erase(found);
        }
    }
    if (job) {
        ::TerminateJobObject(job, 1);
        ::CloseHandle(job);
        return;
    }
    // Not adopted: the child alone.
    if (const HANDLE child = ::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(childId))) {
        ::TerminateProcess(child, 1);
        ::CloseHandle(child);
    }
}

} // namespace platform
