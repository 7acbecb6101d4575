// zelkctl doctor: one search (as list makes it), then the diagnosis report of that search,
// as text or JSON. Exits 0 when at least one device answered, else 1.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace zelk::cli {

struct CliStreams;

class DoctorCommand {
  public:
    // Adds the command doctor to the program's command line.
    void addTo(CLI::App& app);
    // Whether it was given; then run() does it and gives the exit code.
    bool parsed() const;
    int run(CliStreams& io) const;

  private:
    CLI::App* m_command = nullptr;
    std::vector<std::string> m_adapters;
    int m_requests = 1;
    int m_replyPort = -1;  // -1: the window's setting Discovery/ReplyPort
    int m_waitSeconds = 0;
    std::string m_format = "text";
};

}  // namespace zelk::cli
