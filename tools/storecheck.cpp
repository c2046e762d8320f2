// storecheck: proves from outside that stored progress survives what a player's machine does to
// the game. It runs the headless game (the gym program) as a separate process and talks to it
// over pipes, as a player's session would.
//
//   storecheck kills --gym PATH --assets DIR [--runs N] [--seed S]
//     Plays, writes stored keys and kills the game with SIGKILL at N moments drawn from the
//     seed (while it boots, between commands, in the middle of a save), relaunching it each
//     time. After every kill the store must open without complaint, pass SQLite's integrity
//     check and hold every write the game acknowledged before it died.
//   storecheck held --gym PATH --assets DIR
//     Another program holds the store: `store` must answer an error line and end the run with
//     status 2, and the held file must come through unchanged.
//
// Prints one summary line; exit status 0 when everything held, 1 otherwise.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A running gym program: commands go to its standard input, result lines come from its output.
class Game {
public:
    Game(const std::vector<std::string>& args, const fs::path& errors) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err >= 0) dup2(err, 2);
            for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
            std::vector<char*> argv;
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        m_in  = in[1];
        m_out = fdopen(out[0], "r");
        signal(SIGPIPE, SIG_IGN);
    }
    ~Game() {
        if (m_in >= 0) close(m_in);
        if (m_out != nullptr) fclose(m_out);
        if (m_pid > 0 && !m_reaped) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    Game(const Game&)            = delete;
    Game& operator=(const Game&) = delete;

    bool Started() const { return m_pid > 0 && m_out != nullptr; }

    void Send(const std::string& line) {
        const std::string              text = line + "\n";
        [[maybe_unused]] const ssize_t n    = write(m_in, text.data(), text.size());
    }
    // The next output line; none at the end of the output.
    std::optional<std::string> Line() {
        char*                      buffer = nullptr;
        size_t                     size   = 0;
        ssize_t                    n      = getline(&buffer, &size, m_out);
        std::optional<std::string> line;
        if (n >= 0)
            line = std::string(buffer, static_cast<size_t>(n > 0 && buffer[n - 1] == '\n' ? n - 1 : n));
        free(buffer);
        return line;
    }
    void Kill() { kill(m_pid, SIGKILL); }
    // Closes the commands and waits for the program to end: its exit status, or -signal.
    int Wait() {
        if (m_in >= 0) close(m_in);
        m_in       = -1;
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_reaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }

private:
    pid_t m_pid    = -1;
    int   m_in     = -1;
    FILE* m_out    = nullptr;
    bool  m_reaped = false;
};

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Setup {
    std::string gym;
    std::string assets;
    int         runs = 60;
    uint64_t    seed = 1;
};

std::vector<std::string> GameArgs(const Setup& setup, const fs::path& data, uint64_t seed) {
    return {setup.gym,  "--headless", "--data-dir", data.string(),
            "--assets", setup.assets, "--seed",     std::to_string(seed)};
}

// Every value of the settings table, read through a read-only connection after SQLite's own
// integrity check; an error text when the file fails either.
std::string InspectFile(const fs::path& file, std::map<std::string, int64_t>& values) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return "cannot be opened";
    }
    std::string   problem;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) != SQLITE_OK ||
        sqlite3_step(stmt) != SQLITE_ROW) {
        problem = std::string("integrity check did not run: ") + sqlite3_errmsg(db);
    } else if (const auto* text = sqlite3_column_text(stmt, 0);
               std::string(reinterpret_cast<const char*>(text)) != "ok") {
        problem = std::string("integrity check: ") + reinterpret_cast<const char*>(text);
    }
    sqlite3_finalize(stmt);
    if (problem.empty() &&
        sqlite3_prepare_v2(db, "SELECT key, value FROM settings", -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            values[reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))] =
                sqlite3_column_int64(stmt, 1);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return problem;
}

// What the store must hold for one key: the last acknowledged value, or the value of a write
// that was under way when the game died (its save may have finished before its answer left).
struct Expected {
    std::optional<int32_t> acked;
    std::optional<int32_t> inFlight;
    bool                   Accepts(std::optional<int64_t> value) const {
                          return value == (acked ? std::optional<int64_t>(*acked) : std::nullopt) ||
                                 (inFlight && value == std::optional<int64_t>(*inFlight));
    }
};

std::string Show(std::optional<int64_t> value) { return value ? std::to_string(*value) : "none"; }

int Kills(const Setup& setup) {
    std::string pattern = (fs::temp_directory_path() / "gym_storecheck_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return 1;
    const fs::path data   = pattern;
    const fs::path errors = data / "stderr.txt";
    const fs::path store  = data / "progress.db";

    constexpr int                   kKeys = 8;
    std::mt19937_64                 random(setup.seed);
    std::map<std::string, Expected> expected;
    long                            acknowledged = 0;
    int                             kills        = 0;
    int                             midCommand   = 0; // kills that cut a command short
    std::string                     failure;

    const auto key   = [](int k) { return "CRASH_CHECK_" + std::to_string(k); };
    const auto check = [&](const std::string& when) {
        std::map<std::string, int64_t> values;
        if (std::string problem = InspectFile(store, values); !problem.empty()) {
            failure = when + ": the store " + problem;
            return false;
        }
        for (auto& [name, want] : expected) {
            const auto                   it = values.find(name);
            const std::optional<int64_t> got =
                it == values.end() ? std::nullopt : std::optional<int64_t>(it->second);
            if (!want.Accepts(got)) {
                failure = when + ": " + name + " holds " + Show(got) + ", acknowledged " + Show(want.acked) +
                          (want.inFlight ? " (or " + Show(want.inFlight) + " under way)" : "");
                return false;
            }
            want.acked    = got ? std::optional<int32_t>(static_cast<int32_t>(*got)) : std::nullopt;
            want.inFlight = std::nullopt;
        }
        return true;
    };

    for (int run = 0; run <= setup.runs && failure.empty(); ++run) {
        const bool last = run == setup.runs; // a clean run that only reads back and quits
        Game       game(GameArgs(setup, data, setup.seed + static_cast<uint64_t>(run)), errors);
        if (!game.Started()) {
            failure = "cannot start " + setup.gym;
            break;
        }
        // The relaunch reads back what the last run acknowledged, through the game itself.
        bool ok = true;
        for (auto& [name, want] : expected) {
            game.Send("store? " + name);
            const auto        line  = game.Line();
            const std::string shown = want.acked ? std::to_string(*want.acked) : "null";
            if (!line || line->find("\"value\":" + shown + "}") == std::string::npos) {
                failure = "run " + std::to_string(run) + ": the game reads " + name + " as " +
                          (line ? *line : "nothing") + ", acknowledged " + shown;
                ok = false;
                break;
            }
        }
        if (!ok) break;
        // Opening the store left by the kill must have been clean: nothing said about it.
        if (const std::string said = ReadFile(errors); said.find("stored settings") != std::string::npos) {
            failure = "run " + std::to_string(run) + ": the store did not open cleanly: " + said;
            break;
        }
        if (last) {
            game.Send("quit");
            game.Line();
            const int status = game.Wait();
            if (status != 0) failure = "the last run ended with status " + std::to_string(status);
            break;
        }

        // A script of play and writes; the kill comes after `sendBefore` commands, at a random
        // moment while the next few are under way.
        std::vector<std::string> script = {"boot", "tap", "joystick 0 1"};
        const int                length = static_cast<int>(random() % 400) + 1;
        for (int i = 0; i < length; ++i) {
            const int roll = static_cast<int>(random() % 10);
            if (roll < 7) {
                script.push_back("store " + key(static_cast<int>(random() % kKeys)) + " " +
                                 std::to_string(static_cast<int32_t>(random())));
            } else if (roll < 9) {
                script.push_back("frames " + std::to_string(random() % 20 + 1));
            } else {
                const char* moves[] = {"joystick 1 0", "joystick -1 0", "joystick 0 -1", "joystick 0.7 0.7"};
                script.push_back(moves[random() % 4]);
            }
        }
        const size_t sendBefore = random() % script.size();
        const size_t underWay = std::min(script.size() - sendBefore, static_cast<size_t>(random() % 200 + 1));
        const auto   delayUs  = static_cast<useconds_t>(random() % 1500);

        size_t answered = 0;
        // Results in order; each command prints exactly one line while events and logs are off.
        const auto takeAnswer = [&](const std::optional<std::string>& line) {
            if (!line) return false;
            const std::string& command = script[answered];
            if (command.rfind("store ", 0) == 0) {
                if (line->find("{\"ok\":\"store\"}") == std::string::npos) {
                    failure = "run " + std::to_string(run) + ": \"" + command + "\" answered " + *line;
                    return false;
                }
                std::istringstream words(command.substr(6));
                std::string        name;
                int32_t            value = 0;
                words >> name >> value;
                expected[name].acked = value;
                ++acknowledged;
            }
            ++answered;
            return true;
        };
        for (size_t i = 0; i < sendBefore && failure.empty(); ++i) {
            game.Send(script[i]);
            if (!takeAnswer(game.Line())) {
                if (failure.empty()) failure = "run " + std::to_string(run) + ": the game stopped answering";
            }
        }
        if (!failure.empty()) break;
        for (size_t i = sendBefore; i < sendBefore + underWay; ++i) game.Send(script[i]);
        usleep(delayUs);
        game.Kill();
        ++kills;
        // Answers already written before the kill were acknowledged: their saves are done.
        while (answered < sendBefore + underWay && takeAnswer(game.Line())) {
        }
        game.Wait();
        midCommand += answered < sendBefore + underWay ? 1 : 0;
        if (answered < script.size() && script[answered].rfind("store ", 0) == 0) {
            std::istringstream words(script[answered].substr(6));
            std::string        name;
            int32_t            value = 0;
            words >> name >> value;
            expected[name].inFlight = value;
        }
        if (!failure.empty()) break;
        if (fs::exists(store) && !check("after kill " + std::to_string(kills))) break;
    }
    if (failure.empty() && !check("after the last run")) {
    }
    std::error_code ec;
    fs::remove_all(data, ec);
    if (!failure.empty()) {
        std::cout << "storecheck: FAILED after " << kills << " kills and " << acknowledged
                  << " acknowledged writes: " << failure << "\n";
        return 1;
    }
    std::cout << "storecheck: " << kills << " kills (" << midCommand << " cutting a command short), "
              << acknowledged
              << " acknowledged writes, every one kept; every store opened and passed the integrity check\n";
    return 0;
}

int Held(const Setup& setup) {
    std::string pattern = (fs::temp_directory_path() / "gym_storecheck_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return 1;
    const fs::path data  = pattern;
    const fs::path store = data / "progress.db";
    std::string    failure;
    {
        Game game(GameArgs(setup, data, setup.seed), data / "stderr.txt");
        game.Send("store CURRENT_LEVEL 4");
        game.Send("quit");
        while (game.Line()) {
        }
        game.Wait();
    }
    sqlite3* other = nullptr;
    sqlite3_open(store.c_str(), &other);
    if (sqlite3_exec(other,
                     "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE settings SET value = value",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        failure = std::string("cannot hold the store: ") + sqlite3_errmsg(other);
    }
    std::vector<std::string> lines;
    int                      status = 0;
    if (failure.empty()) {
        Game game(GameArgs(setup, data, setup.seed), data / "stderr.txt");
        game.Send("store BALANCE 9");
        game.Send("store? BALANCE");
        while (auto line = game.Line()) lines.push_back(*line);
        status                 = game.Wait();
        const std::string said = ReadFile(data / "stderr.txt");
        if (status != 2)
            failure = "exit status " + std::to_string(status) + ", expected 2";
        else if (lines.size() != 1 || lines[0].rfind("{\"error\":\"store: BALANCE is not saved", 0) != 0)
            failure = "answered " + (lines.empty() ? std::string("nothing") : lines[0]);
        else if (said.find("in use by another program") == std::string::npos)
            failure = "standard error does not say the file is in use: " + said;
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    std::map<std::string, int64_t> values;
    if (failure.empty()) {
        if (std::string problem = InspectFile(store, values); !problem.empty())
            failure = "the store " + problem;
        else if (values.count("BALANCE") != 0 || values["CURRENT_LEVEL"] != 4)
            failure = "the held file changed";
        else if (fs::exists(store.string() + ".damaged-1"))
            failure = "the held file was moved aside";
    }
    std::error_code ec;
    fs::remove_all(data, ec);
    if (!failure.empty()) {
        std::cout << "storecheck held: FAILED: " << failure << "\n";
        return 1;
    }
    std::cout << "storecheck held: the save was refused with status 2 and the held file is unchanged\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Setup                          setup;
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string                    mode = args.empty() ? "" : args[0];
    for (size_t i = 1; i + 1 < args.size(); i += 2) {
        const std::string& name  = args[i];
        const std::string& value = args[i + 1];
        if (name == "--gym")
            setup.gym = value;
        else if (name == "--assets")
            setup.assets = value;
        else if (name == "--runs")
            setup.runs = std::atoi(value.c_str());
        else if (name == "--seed")
            setup.seed = std::strtoull(value.c_str(), nullptr, 10);
        else
            mode = "";
    }
    if (setup.gym.empty() || setup.assets.empty() || setup.runs < 1) mode = "";
    if (mode == "kills") return Kills(setup);
    if (mode == "held") return Held(setup);
    std::cerr << "usage: storecheck kills|held --gym PATH --assets DIR [--runs N] [--seed S]\n";
    return 2;
}
