#pragma once

#include "l10n/message_id.h"

#include <QWidget>
#include <map>
#include <optional>

namespace quorvane {

// The builders of the screens of one family (tab kinds, file viewers), keyed by
// their enumeration. Screens register once at start-up.
template <typename Key, typename Builder> class ScreenRegistry
{
public:
    void set(Key key, Builder builder) { m_builders[key] = std::move(builder); }

    // None for a key without a builder, or with an empty one.
    const Builder *find(Key key) const
    {
        const auto it = m_builders.find(key);
        return it == m_builders.end() || !it->second ? nullptr : &it->second;
    }

private:
    std::map<Key, Builder> m_builders;
};

// The panel in place of a screen that is not part of this build, naming the
// screen by its message; without a name (a file tab with a side missing) it
// stays empty.
class UnavailableScreen : public QWidget
{
    Q_OBJECT
public:
    explicit UnavailableScreen(std::optional<MessageId> screenName, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<MessageId> m_screenName;
};

} // namespace quorvane
