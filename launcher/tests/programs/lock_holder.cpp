// Takes the lock of a file, writes its note and holds the lock until it is killed (at most 60 s),
// for the test that a killed holder's lock is free. Usage: lock_holder LOCK_FILE NOTE

#include "platform/file_lock.hpp"

#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LOCK_FILE NOTE\n", argv[0]);
        return 2;
    }
    auto lock = veltrane::platform::try_lock_file(argv[1]);
    if (!lock || !*lock)
        return 1;
    if (!(*lock)->write_note(argv[2]))
        return 1;
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 0;
}
