#pragma once

#include <QString>
#include <QStringList>

namespace devhost {

// The sources the player window plays one after another, and which of them
// plays now. An empty name stands for the built-in sample.
class Playlist {
public:
    void replace(const QStringList& sources);
    const QStringList& sources() const { return items; }
    bool isEmpty() const { return items.isEmpty(); }

    // -1 when nothing was chosen.
    int currentIndex() const { return position; }
    QString current() const;
    bool hasNext() const { return position + 1 < items.size(); }
    bool hasPrevious() const { return position > 0; }
    // Moves on or back; false, not moving, at either end.
    bool next();
    bool previous();
    bool choose(int index);

private:
    QStringList items;
    int position = -1;
};

}  // namespace devhost
