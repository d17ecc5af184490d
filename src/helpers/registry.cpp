/*
 * Defaults come from one function-local map, empty until setKeysForTesting replaces it;
 * defaultValue looks up the pair of root and key path.
 */
#include "helpers/registry.h"

namespace registry {

namespace {

QMap<std::pair<Root, QString>, QString>& keys()
{
    static QMap<std::pair<Root, QString>, QString> instance;
    return instance;
}

} // namespace

std::optional<QString> defaultValue(Root root, const QString& key)
{
    const auto it = keys().constFind({root, key});
    if (it == keys().constEnd())
        return std::nullopt;
    return *it;
}

void setKeysForTesting(const QMap<std::pair<Root, QString>, QString>& testKeys)
{
    keys() = testKeys;
}

} // namespace registry
