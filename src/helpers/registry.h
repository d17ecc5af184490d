#pragma once

#include <QMap>
#include <QString>

#include <optional>

// A read-only view of the system registry, where other platforms keep the
// install paths of programs. Linux has none, so it holds no keys unless a
// test hands some in.
namespace registry {

enum class Root
{
    LocalMachine,
    ClassesRoot
};

// The default (unnamed) value of a key; none when the key does not exist.
std::optional<QString> defaultValue(Root root, const QString& key);

// Test seam: the keys the registry holds from now on, by root and key path.
void setKeysForTesting(const QMap<std::pair<Root, QString>, QString>& keys);

} // namespace registry
