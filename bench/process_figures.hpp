#pragma once
// What the benchmark programs read about their own process: processor time of every thread, resident
// memory, the heap in use, open file descriptors and threads.

#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace corvalo::testing {

// User and system time of every thread of the process so far.
inline std::chrono::microseconds processor_time() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto micros = [](const timeval& t) { return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec); };
    return micros(usage.ru_utime) + micros(usage.ru_stime);
}

// A "Name:   1234 kB" line of /proc/self/status in kibibytes; -1 when absent.
inline long status_kibibytes(const std::string& name) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(name + ":", 0) == 0) return std::stol(line.substr(name.size() + 1));
    }
    return -1;
}

// The entries of a /proc/self folder, such as "fd" or "task".
inline int proc_entries(const std::string& folder) {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/" + folder)) ++count;
    return count;
}

// What each thread of the process is named (/proc/self/task/*/comm) and what each open descriptor
// refers to (/proc/self/fd/*), for telling what a run left behind.
inline std::multiset<std::string> thread_names() {
    std::multiset<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.insert(name);
    }
    return names;
}

inline std::multiset<std::string> descriptor_targets() {
    std::multiset<std::string> targets;
    std::error_code error;
    for (const auto& descriptor : std::filesystem::directory_iterator("/proc/self/fd")) {
        const auto target = std::filesystem::read_symlink(descriptor.path(), error);
        if (!error) targets.insert(target.string());
    }
    return targets;
}

// The bytes the allocator has handed out and not been given back, in kibibytes: resident memory
// without what the allocator keeps free for later.
inline long heap_in_use_kibibytes() {
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<long>((heap.uordblks + heap.hblkhd) / 1024);
}

struct ProcessFigures {
    long resident_kib = status_kibibytes("VmRSS");
    long peak_resident_kib = status_kibibytes("VmHWM");
    long heap_kib = heap_in_use_kibibytes();
    // The iterator's own descriptor on /proc/self/fd is left out.
    int descriptors = proc_entries("fd") - 1;
    int threads = proc_entries("task");
};

}  // namespace corvalo::testing
