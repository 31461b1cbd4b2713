#include "tests/support/HostTool.h"

#include <gtest/gtest.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>
#include <cstring>

namespace {

struct Endpoint {
    std::string host, port, token;
};

bool ParseEndpoint(Endpoint& e)
{
    const char* address = getenv("QUORVEL_HOST_TOOL");
    if (!address)
        return false;
    std::string s(address);
    size_t a = s.find(':'), b = s.find(':', a + 1);
    if (a == std::string::npos || b == std::string::npos)
        return false;
    e.host = s.substr(0, a);
    e.port = s.substr(a + 1, b - a - 1);
    e.token = s.substr(b + 1);
    return true;
}

bool SendAll(SOCKET s, const char* data, size_t n)
{
    while (n) {
        int sent = send(s, data, static_cast<int>(n), 0);
        if (sent <= 0)
            return false;
        data += sent;
        n -= sent;
    }
    return true;
}

bool RecvAll(SOCKET s, char* data, size_t n)
{
    while (n) {
        int got = recv(s, data, static_cast<int>(n), 0);
        if (got <= 0)
            return false;
        data += got;
        n -= got;
    }
    return true;
}

bool RecvBlob(SOCKET s, std::string& out)
{
    uint32_t n;
    if (!RecvAll(s, reinterpret_cast<char*>(&n), 4))
        return false;
    out.resize(n);
    return n == 0 || RecvAll(s, out.data(), n);
}

} // namespace

bool HostToolsAvailable()
{
    Endpoint e;
    return ParseEndpoint(e);
}

HostToolResult RunHostTool(const std::vector<std::string>& argv, const std::string& workDir,
                           const std::string& stdinPath)
{
    HostToolResult result;
    Endpoint e;
    if (!ParseEndpoint(e)) {
        ADD_FAILURE() << "no host-tool runner: run the tests through ctest (cmake/wine-run)";
        return result;
    }
    static bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) {
        ADD_FAILURE() << "WSAStartup failed";
        return result;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* info = nullptr;
    if (getaddrinfo(e.host.c_str(), e.port.c_str(), &hints, &info) != 0) {
        ADD_FAILURE() << "cannot resolve the host-tool runner";
        return result;
    }
    SOCKET s = socket(info->ai_family, info->ai_socktype, info->ai_protocol);
    bool connected = s != INVALID_SOCKET && connect(s, info->ai_addr, static_cast<int>(info->ai_addrlen)) == 0;
    freeaddrinfo(info);
    if (!connected) {
        if (s != INVALID_SOCKET)
            closesocket(s);
        ADD_FAILURE() << "cannot reach the host-tool runner";
        return result;
    }

    std::string request;
    for (const std::string* field : {static_cast<const std::string*>(&e.token), &workDir, &stdinPath}) {
        request += *field;
        request.push_back('\0');
    }
    for (const std::string& arg : argv) {
        request += arg;
        request.push_back('\0');
    }
    uint32_t length = static_cast<uint32_t>(request.size());
    bool ok = SendAll(s, reinterpret_cast<const char*>(&length), 4) && SendAll(s, request.data(), request.size());
    int32_t code = -1;
    ok = ok && RecvAll(s, reinterpret_cast<char*>(&code), 4) && RecvBlob(s, result.out) && RecvBlob(s, result.err);
    closesocket(s);
    if (!ok) {
        ADD_FAILURE() << "host-tool request for " << (argv.empty() ? "" : argv[0]) << " failed";
        return result;
    }
    result.exitCode = code;
    return result;
}

HostToolResult RunHostPython(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", program};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunHostTool(argv);
}
