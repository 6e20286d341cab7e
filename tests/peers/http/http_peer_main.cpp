// The loopback HTTP peer as a program, for the download benchmark: serves generated files until its
// standard input closes or it is told to stop.
//
//   http_peer [--port N] [--file NAME=BYTES]...
//
// Prints "port N" once it listens.
#include "HttpPeer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>

namespace
{
volatile std::sig_atomic_t s_stop = 0;

void onSignal(int)
{
    s_stop = 1;
}

// Bytes that differ from offset to offset, so a misplaced range shows.
std::string makeBody(size_t size)
{
    std::string body(size, '\0');
    unsigned int state = 2463534242u;
    for (size_t i = 0; i < size; ++i)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        body[i] = static_cast<char>(state);
    }
    return body;
}
} // namespace

int main(int argc, char** argv)
{
    int port = 0;
    std::vector<std::pair<std::string, size_t>> files;
    for (int i = 1; i < argc; ++i)
    {
        std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc)
        {
            port = std::atoi(argv[++i]);
        }
        else if (arg == "--file" && i + 1 < argc)
        {
            std::string spec = argv[++i];
            size_t equals = spec.find('=');
            if (equals == std::string::npos)
            {
                std::cerr << "http_peer: --file wants NAME=BYTES\n";
                return 2;
            }
            files.emplace_back(spec.substr(0, equals), std::stoul(spec.substr(equals + 1)));
        }
        else
        {
            std::cerr << "usage: http_peer [--port N] [--file NAME=BYTES]...\n";
            return 2;
        }
    }

    httppeer::HttpPeer peer(port);
    for (const auto& file : files)
    {
        peer.addFile(file.first, makeBody(file.second));
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::cout << "port " << peer.port() << std::endl;

    char buffer[256];
    while (!s_stop)
    {
        ssize_t n = read(STDIN_FILENO, buffer, sizeof(buffer));
        if (n == 0 || (n < 0 && errno != EINTR))
        {
            break;
        }
    }
    return 0;
}
