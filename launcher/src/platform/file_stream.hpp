#pragma once
// Files read and written piece by piece, for bodies and decompressed output that are never held
// whole in memory. Failures carry the system's message.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace veltrane::platform {

class InputFile {
  public:
    static std::expected<InputFile, std::string> open(const std::filesystem::path& file);
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // Up to `size` bytes; 0 at the end. Interrupted reads are repeated.
    std::expected<std::size_t, std::string> read(char* buffer, std::size_t size);

  private:
    explicit InputFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};

class OutputFile {
  public:
    // Creates the file, or truncates it when it exists.
    static std::expected<OutputFile, std::string> create(const std::filesystem::path& file);
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    std::expected<void, std::string> write(std::string_view bytes);
    // Hands everything to the system and closes the file.
    std::expected<void, std::string> close();

  private:
    explicit OutputFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};

} // namespace veltrane::platform
