#include "platform/port_resolver.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <system_error>

namespace velkor::platform {

namespace {

std::string upper(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

bool allDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "ttyUSB12" with prefix "ttyUSB": a prefix followed by a number.
bool prefixNumber(std::string_view name, std::string_view prefix)
{
    return name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix &&
           allDigits(name.substr(prefix.size()));
}

bool isCharDevice(const std::filesystem::path& p)
{
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

bool sameFolder(const std::filesystem::path& a, const std::filesystem::path& b)
{
    return a.lexically_normal() == b.lexically_normal();
}

} // namespace

std::string normalizePortName(std::string_view name)
{
    std::string_view t = trim(name);
    std::string r;
    if (!t.empty() && t.front() == '/') {
        while (!t.empty() && (t.back() == ':' || std::isspace(static_cast<unsigned char>(t.back()))))
            t.remove_suffix(1);
        r.assign(t);
    } else {
        for (char c : t)
            if (c != ':')
                r.push_back(c);
        r = std::string(trim(r));
    }
    return r;
}

PortResolver::PortResolver(PortResolverConfig config) : config_(std::move(config))
{
    for (const auto& [k, v] : config_.aliases)
        upperAliases_.emplace(upper(normalizePortName(k)), v);
}

std::optional<std::string> PortResolver::alias(std::string_view name) const
{
    const auto it = upperAliases_.find(upper(normalizePortName(name)));
    if (it == upperAliases_.end())
        return std::nullopt;
    return it->second;
}

bool PortResolver::isSerialDeviceNode(const std::filesystem::path& real)
{
    const std::filesystem::path p = real.lexically_normal();
    const std::string parent = p.parent_path().string();
    const std::string leaf = p.filename().string();
    if (parent == "/dev/pts")
        return allDigits(leaf);
    if (parent != "/dev")
        return false;
    for (std::string_view prefix : {"ttyS", "ttyUSB", "ttyACM", "ttyAMA", "rfcomm"})
        if (prefixNumber(leaf, prefix))
            return true;
    return false;
}

bool PortResolver::linkAllowed(const std::filesystem::path& given) const
{
    const std::filesystem::path folder = given.lexically_normal().parent_path();
    if (sameFolder(folder, "/dev/serial/by-id"))
        return true;
    return std::any_of(config_.linkFolders.begin(), config_.linkFolders.end(),
                       [&](const std::filesystem::path& f) { return !f.empty() && sameFolder(folder, f); });
}

std::optional<std::filesystem::path> PortResolver::resolve(std::string_view name, std::string* why) const
{
    auto fail = [&](std::string text) -> std::optional<std::filesystem::path> {
        if (why)
            *why = std::move(text);
        return std::nullopt;
    };

    const std::string n = normalizePortName(name);
    if (n.empty())
        return fail("empty port name");

    std::string candidate;
    if (auto a = alias(n))
        candidate = normalizePortName(*a);
    else if (n.front() == '/')
        candidate = n;
    else
        return fail("port " + n + " has no device in the settings");

    const std::filesystem::path given(candidate);
    if (!given.is_absolute() || given.lexically_normal() != given)
        return fail(candidate + ": not a plain absolute path");

    if (isSerialDeviceNode(given)) {
        // A device node named directly: it must not itself be a link
        // somewhere else.
        std::error_code ec;
        const auto real = std::filesystem::canonical(given, ec);
        if (ec)
            return fail(candidate + ": " + ec.message());
        if (!isSerialDeviceNode(real) || !isCharDevice(real))
            return fail(candidate + ": leads outside the serial devices");
        return real;
    }

    if (!linkAllowed(given))
        return fail(candidate + ": not a serial device path");
    std::error_code ec;
    const auto real = std::filesystem::canonical(given, ec);
    if (ec)
        return fail(candidate + ": " + ec.message());
    if (!isSerialDeviceNode(real) || !isCharDevice(real))
        return fail(candidate + ": leads outside the serial devices");
    return real;
}

} // namespace velkor::platform
