#pragma once

// A scripting component for tests: it records what it is asked, fails to compile any text that
// holds "syntax error" and fails to run a script whose text holds "error". Install it with
// Install(); Uninstall() leaves the system without a component again.

#include "foundation/ZR_AppleScript.h"

#include <memory>
#include <string>
#include <vector>

namespace zr::test {

struct ScriptingLog {
    std::vector<std::string>
        events; // "open", "compile <text>", "run <id>", "dispose <id>", "close"
    std::vector<std::string> compiled;
};

class RecordingScriptingComponent : public CZR_ScriptingComponent {
public:
    explicit RecordingScriptingComponent(std::shared_ptr<ScriptingLog> log) : log(std::move(log)) {
        this->log->events.push_back("open");
    }
    ~RecordingScriptingComponent() override { log->events.push_back("close"); }

    uint32_t Compile(std::string_view source) override {
        log->events.push_back("compile " + std::string(source));
        log->compiled.emplace_back(source);
        if (source.find("syntax error") != std::string_view::npos) {
            return 0;
        }
        texts.emplace_back(source);
        return uint32_t(texts.size()) * 2 - 1; // scripts odd, results even
    }
    bool Execute(uint32_t script, uint32_t* result) override {
        log->events.push_back("run " + std::to_string(script));
        if (script % 2 == 0 || script / 2 >= texts.size() ||
            texts[script / 2].find("error") != std::string::npos) {
            return false;
        }
        *result = ++runs * 2;
        return true;
    }
    void Dispose(uint32_t id) override { log->events.push_back("dispose " + std::to_string(id)); }

    static std::shared_ptr<ScriptingLog> Install() {
        auto log = std::make_shared<ScriptingLog>();
        ZR_SetScriptingComponentOpenerForTesting(
            [log] { return std::make_unique<RecordingScriptingComponent>(log); });
        return log;
    }
    static void Uninstall() { ZR_SetScriptingComponentOpenerForTesting({}); }

private:
    std::shared_ptr<ScriptingLog> log;
    std::vector<std::string> texts;
    uint32_t runs = 0;
};

} // namespace zr::test
