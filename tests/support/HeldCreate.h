#pragma once
// Holds the making of one file until Release(): work that writes it stops at its start while the
// test acts on what is shown meanwhile. A hold never released lets go when it goes.

#include "platform/files/FileErrors.h"

#include <future>
#include <string>

namespace zr::test {

class HeldCreate {
public:
    explicit HeldCreate(const std::string& path)
        : released_(release_.get_future().share()),
          fault_([released = released_, path](ZR_FileOp op, const std::string& at) {
              if (op == ZR_FileOp::Create && at == path)
                  released.wait();
              return 0;
          }) {}

    // Lets the making go on; later calls change nothing.
    void Release() {
        if (done_)
            return;
        done_ = true;
        release_.set_value();
    }

private:
    std::promise<void> release_;
    std::shared_future<void> released_;
    bool done_ = false;
    ZR_ScopedFileFault fault_;
};

} // namespace zr::test
