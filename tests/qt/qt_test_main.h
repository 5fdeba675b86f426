// Registers the Qt test classes of this program, run one after another by its main.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace quillmere::host::qt::testing {

int RegisterQtTest(std::function<std::unique_ptr<QObject>()> make);

}  // namespace quillmere::host::qt::testing

#define QM_REGISTER_QT_TEST(Class)                                                               \
    [[maybe_unused]] static const int qm_registered_##Class =                                    \
        ::quillmere::host::qt::testing::RegisterQtTest([] { return std::make_unique<Class>(); })
