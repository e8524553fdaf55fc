// The lock file that keeps launcher processes apart: one holder at a time, its note readable by
// those it keeps out, and the lock gone with a killed holder.

#include "platform/file_lock.hpp"
#include "support/standin_game.hpp"
#include "support/test_env.hpp"
#include "support/update_sandbox.hpp"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
// posix_spawn takes the environment as a pointer; declaring environ here hands the child this
// process's variables.
extern char** environ;
#endif

namespace veltrane {
namespace {

namespace fs = std::filesystem;

// The lock holder program (tests/programs/lock_holder.cpp), killed by the test.
class Holder {
  public:
    // Starts the holder with the lock file and the note as arguments. If the start fails, the
    // handle or pid stays unset and started() reports false.
    Holder(const fs::path& lock_file, const std::string& note) {
        std::string program = LOCK_HOLDER_PATH;
#ifdef _WIN32
        // Program and lock file are quoted on the command line, but the note is not, so a note
        // with spaces would reach the holder as several arguments.
        std::wstring line = L"\"" + fs::path(program).wstring() + L"\" \"" + lock_file.wstring() +
                            L"\" " + fs::path(note).wstring();
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        // CreateProcessW may modify its command-line buffer, hence the writable line.data(). The
        // thread handle is closed at once; only the process handle is kept.
        if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                           nullptr, &si, &pi)) {
            CloseHandle(pi.hThread);
            process_ = pi.hProcess;
        }
#else
        // argv needs non-const char pointers, so the arguments are copied into local strings that
        // outlive the call.
        std::string file = lock_file.string(), text = note;
        char* argv[] = {program.data(), file.data(), text.data(), nullptr};
        if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ) != 0)
            pid_ = -1;
#endif
    }
    ~Holder() {
        kill();
    }
    // Copying would let two objects kill and close the same process.
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    bool started() const {
#ifdef _WIN32
        return process_ != nullptr;
#else
        return pid_ > 0;
#endif
    }
    // Kills the holder as a crash or a kill -9 would, and waits until it is gone.
    void kill() {
#ifdef _WIN32
        if (!process_)
            return;
        TerminateProcess(process_, 9);
        // Waiting for exit means the next try_lock_file sees the holder already gone.
        WaitForSingleObject(process_, INFINITE);
        CloseHandle(process_);
        // Clearing the handle makes a later call, such as the destructor's, do nothing.
        process_ = nullptr;
#else
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
#endif
    }

  private:
#ifdef _WIN32
    HANDLE process_ = nullptr;
#else
    pid_t pid_ = -1;
#endif
};

// An opening error is the outer failure. A lock held elsewhere is an empty success, even for a
// second opening in the same process.
TEST(FileLock, KeepsOutEveryOtherOpeningUntilItIsReleased) {
    test::TempFolder root;
    auto file = root.path() / "install.lock";
    auto first = platform::try_lock_file(file);
    ASSERT_TRUE(first) << first.error();
    ASSERT_TRUE(*first);
    ASSERT_TRUE((*first)->write_note("download"));
    auto second = platform::try_lock_file(file);
    ASSERT_TRUE(second) << second.error();
    EXPECT_FALSE(*second);
    EXPECT_EQ(platform::read_lock_note(file), "download");
    ASSERT_TRUE((*first)->write_note("uninstall")); // a shorter note replaces the whole text
    EXPECT_EQ(platform::read_lock_note(file), "uninstall");

    // Releasing the first lock lets the next attempt take it.
    first->reset();
    auto third = platform::try_lock_file(file);
    ASSERT_TRUE(third) << third.error();
    EXPECT_TRUE(*third);
}

TEST(FileLock, FailsWithTheSystemsMessageWhenTheFileCannotBeMade) {
    test::TempFolder root;
    auto lock = platform::try_lock_file(root.path() / "missing" / "install.lock");
    ASSERT_FALSE(lock);
    EXPECT_FALSE(lock.error().empty());
    // With no file, the note reads back empty.
    EXPECT_EQ(platform::read_lock_note(root.path() / "missing" / "install.lock"), "");
}

TEST(FileLock, AKilledHolderLeavesTheLockFree) {
    test::TempFolder root;
    auto file = root.path() / "install.lock";
    Holder holder(file, "download");
    ASSERT_TRUE(holder.started());
    // The note appearing shows the holder has the lock; the long wait allows for a slow process
    // start.
    ASSERT_TRUE(test::wait_until([&] { return platform::read_lock_note(file) == "download"; },
                                 std::chrono::seconds(60)));
    auto kept_out = platform::try_lock_file(file);
    ASSERT_TRUE(kept_out) << kept_out.error();
    EXPECT_FALSE(*kept_out);

    holder.kill();
    auto taken = platform::try_lock_file(file);
    ASSERT_TRUE(taken) << taken.error();
    EXPECT_TRUE(*taken);
}

} // namespace
} // namespace veltrane
