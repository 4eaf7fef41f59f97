// Headless Chromium driven over the DevTools protocol on a pair of pipes
// (--remote-debugging-pipe: commands in on descriptor 3, answers and events out on descriptor
// 4, each message ending in a zero byte), for the tests of report.html and explain.html.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace apsp::tool_tests {

// Headless Chromium with a fresh profile, spoken to over its DevTools pipe.
class Browser {
  public:
    using json = nlohmann::json;

    // Two pipes carry commands to the browser and answers back from it. O_CLOEXEC keeps the raw
    // pipe ends from leaking into other children.
    Browser(const std::string& chromium, const std::filesystem::path& profile) {
        int commands[2];
        int answers[2];
        if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(answers, O_CLOEXEC) != 0) {
            throw std::runtime_error("no pipe");
        }
        const std::string profile_option = "--user-data-dir=" + profile.string();
        std::vector<std::string> argv = {chromium,
                                         "--headless",
                                         "--no-sandbox",
                                         "--disable-gpu",
                                         "--remote-debugging-pipe",
                                         profile_option,
                                         "--no-first-run",
                                         "--no-default-browser-check",
                                         "--disable-extensions",
                                         "--disable-background-networking",
                                         "--disable-component-update",
                                         "--disable-sync",
                                         "about:blank"};
        pid_ = fork();
        // Child: places the pipe ends on descriptors 3 and 4 as the DevTools pipe mode expects,
        // sends standard streams to /dev/null, then execs.
        if (pid_ == 0) {
            // The pipes' ends may themselves be 3 or 4: move them above first.
            const int in = fcntl(commands[0], F_DUPFD, 10);
            const int out = fcntl(answers[1], F_DUPFD, 10);
            const int null = open("/dev/null", O_RDWR);
            if (in < 0 || out < 0 || null < 0 || dup2(in, 3) < 0 || dup2(out, 4) < 0) {
                // _exit skips the parent's atexit handlers and stream flushing, which a forked
                // child must not run.
                _exit(127);
            }
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            std::vector<char*> args;
            for (std::string& arg : argv) {
                args.push_back(arg.data());
            }
            args.push_back(nullptr);
            // execv does no PATH search, so `chromium` must be a path to the executable.
            execv(args[0], args.data());
            _exit(127);
        }
        // The parent drops the child's ends, so a read returns end-of-file once the browser exits
        // instead of blocking forever.
        close(commands[0]);
        close(answers[1]);
        to_browser_ = commands[1];
        from_browser_ = answers[0];
    }
    // Asks the browser to close, ignoring any failure, then closes both pipes. It reaps the
    // process by polling every 10 ms for up to 10 s, then kills it with SIGKILL and waits for it.
    ~Browser() {
        try {
            call("Browser.close");
        } catch (const std::exception&) {
        }
        close(to_browser_);
        close(from_browser_);
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            usleep(10000);
        }
    }
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    // Sends a command and returns its result; events that arrive meanwhile are kept.
    json call(const std::string& method, const json& params = json::object(),
              const std::string& session = "") {
        // Each command gets the next id, and the answer is recognised by that id alone.
        json message = {{"id", ++last_id_}, {"method", method}, {"params", params}};
        if (!session.empty()) {
            message["sessionId"] = session;
        }
        // A zero byte ends each message on the pipe.
        const std::string text = message.dump() + std::string(1, '\0');
        // write may accept only part of the text, so the loop continues from `done` until all of
        // it is sent.
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t put = write(to_browser_, text.data() + done, text.size() - done);
            if (put <= 0) {
                throw std::runtime_error("the browser stopped reading");
            }
            done += static_cast<std::size_t>(put);
        }
        // Messages without the awaited id, such as events or other answers, are queued in `events`
        // for wait_for. An error answer becomes an exception carrying the method name.
        for (;;) {
            const json answer = next_message();
            if (answer.contains("id") && answer["id"] == last_id_) {
                if (answer.contains("error")) {
                    throw std::runtime_error(method + ": " + answer["error"].dump());
                }
                return answer["result"];
            }
            events.push_back(answer);
        }
    }

    // Waits for an event named `method`, kept or still to come.
    json wait_for(const std::string& method) {
        // Searches the queued events first and returns the earliest match, removing it. Otherwise
        // it reads one more message, queues it and searches again. The only time limit is
        // next_message's minute per message.
        for (;;) {
            for (auto it = events.begin(); it != events.end(); ++it) {
                if ((*it)["method"] == method) {
                    json event = *it;
                    events.erase(it);
                    return event;
                }
            }
            events.push_back(next_message());
        }
    }

    // Public queue filled by call and consumed by wait_for.
    std::vector<json> events;

  private:
    // `buffer_` may hold several messages or part of one. The first zero byte splits off one
    // complete message, and the rest stays for the next call.
    json next_message() {
        // The one-minute deadline covers the whole wait for this message; the poll timeout is
        // recomputed from what is left after each chunk.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            const std::size_t zero = buffer_.find('\0');
            if (zero != std::string::npos) {
                const std::string text = buffer_.substr(0, zero);
                buffer_.erase(0, zero + 1);
                return json::parse(text);
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            pollfd ready{from_browser_, POLLIN, 0};
            if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
                throw std::runtime_error("the browser did not answer within a minute");
            }
            char chunk[65536];
            const ssize_t got = read(from_browser_, chunk, sizeof chunk);
            if (got <= 0) {
                throw std::runtime_error("the browser closed its pipe");
            }
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
    }

    pid_t pid_ = -1;
    int to_browser_ = -1;
    int from_browser_ = -1;
    int last_id_ = 0;
    // Bytes read but not yet split into messages.
    std::string buffer_;
};

// A page in the browser: evaluates script in it and clicks like a user.
struct Page {
    using json = nlohmann::json;
    // The browser must outlive the page. `session` is sent as sessionId on every command.
    Browser& browser;
    std::string session;

    // returnByValue makes the result arrive as JSON. A thrown script exception becomes a
    // runtime_error, and a result without a value (such as undefined) yields null.
    json evaluate(const std::string& expression) {
        const json result = browser.call(
            "Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}}, session);
        if (result.contains("exceptionDetails")) {
            throw std::runtime_error(expression + ": " + result["exceptionDetails"].dump());
        }
        return result["result"].contains("value") ? result["result"]["value"] : json();
    }
    void open(const std::string& url) {
        browser.call("Page.navigate", {{"url", url}}, session);
        // Returns only after the load event, so scripts evaluated next see the loaded page.
        browser.wait_for("Page.loadEventFired");
    }
    // A mouse click in the middle of the element `selector` names, scrolled into view.
    void click(const std::string& selector) {
        // The selector is JSON-encoded so it lands in the script as a quoted string literal. The
        // script scrolls the element to the middle and returns its centre in viewport coordinates;
        // a selector matching nothing makes the script throw.
        const json box =
            evaluate("(function () { var e = document.querySelector(" + json(selector).dump() +
                     "); e.scrollIntoView({block: 'center'}); var r = "
                     "e.getBoundingClientRect(); return [r.x + r.width / 2, r.y + "
                     "r.height / 2]; })()");
        // A press and a release at the same point form one left click.
        for (const char* type : {"mousePressed", "mouseReleased"}) {
            browser.call("Input.dispatchMouseEvent",
                         {{"type", type},
                          {"x", box[0]},
                          {"y", box[1]},
                          {"button", "left"},
                          {"clickCount", 1}},
                         session);
        }
    }
    // A key pressed and released as a keyboard sends it: a named key ("ArrowRight",
    // "PageDown", "Enter") or one character ("a").
    void press(const std::string& key) {
        // Named keys get their code and Windows virtual key code, e.g. ArrowRight is 39.
        const std::vector<std::pair<std::string, int>> codes = {
            {"ArrowLeft", 37}, {"ArrowRight", 39}, {"PageUp", 33}, {"PageDown", 34},
            {"Home", 36},      {"End", 35},        {"Enter", 13}};
        json down = {{"type", "keyDown"}, {"key", key}};
        for (const auto& [name, code] : codes) {
            if (name == key) {
                down["code"] = name;
                down["windowsVirtualKeyCode"] = code;
            }
        }
        // Single characters and Enter carry text so they type into the page; Enter's text is a
        // carriage return.
        if (key.size() == 1 || key == "Enter") {
            down["text"] = key == "Enter" ? "\r" : key;
        }
        browser.call("Input.dispatchKeyEvent", down, session);
        json up = down;
        up["type"] = "keyUp";
        // The release repeats the press without text, so nothing is typed twice.
        up.erase("text");
        browser.call("Input.dispatchKeyEvent", up, session);
    }
    // The texts of column `column` of the table `table`, top to bottom.
    std::vector<std::string> column(const std::string& table, int column) {
        // `table` is placed unescaped inside a single-quoted selector. Each row of its tbody gives
        // the textContent of cell `column`, and a row without that cell makes the script throw.
        return evaluate("Array.prototype.map.call(document.querySelectorAll('" + table +
                        " tbody tr'), function (row) { return row.cells[" + std::to_string(column) +
                        "].textContent; })")
            .get<std::vector<std::string>>();
    }
};

}  // namespace apsp::tool_tests
