// Starting an edition program from a test: with the test's environment plus
// its own variables, waited for with a bound, and killed if the test leaves
// early.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace velkor::test {

inline pid_t avviaProgramma(const std::filesystem::path& programma, const std::map<std::string, std::string>& extra)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string v(*e);
        if (extra.count(v.substr(0, v.find('='))) == 0)
            env.push_back(v);
    }
    for (const auto& [k, v] : extra)
        env.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (std::string& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string nome = programma.string();
    char* argv[] = {nome.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, nome.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return -1;
    return pid;
}

// The exit code (128 + signal when a signal ended it); nullopt when the
// program still runs after `limite`.
inline std::optional<int> attendiFineProgramma(pid_t pid, std::chrono::milliseconds limite)
{
    const auto fine = std::chrono::steady_clock::now() + limite;
    for (;;) {
        int stato = 0;
        if (::waitpid(pid, &stato, WNOHANG) == pid)
            return WIFEXITED(stato) ? WEXITSTATUS(stato) : 128 + WTERMSIG(stato);
        if (std::chrono::steady_clock::now() >= fine)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

inline bool programmaInEsecuzione(pid_t pid)
{
    int stato = 0;
    return ::waitpid(pid, &stato, WNOHANG) == 0;
}

// Kills the program when the test leaves early.
struct ProcessoProgramma {
    pid_t pid = -1;
    ProcessoProgramma() = default;
    ProcessoProgramma(const ProcessoProgramma&) = delete;
    ProcessoProgramma& operator=(const ProcessoProgramma&) = delete;
    ~ProcessoProgramma()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            int stato = 0;
            ::waitpid(pid, &stato, 0);
        }
    }
};

} // namespace velkor::test
