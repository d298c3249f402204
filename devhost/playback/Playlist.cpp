/*
 * Keeps the list and a position that is -1 only for an empty list and otherwise a valid index.
 * Every move goes through choose, which refuses an index out of range and leaves the position as
 * it was.
 */
#include "devhost/playback/Playlist.h"

namespace devhost {

void Playlist::replace(const QStringList& sources) {
    items = sources;
    position = items.isEmpty() ? -1 : 0;
}

QString Playlist::current() const {
    return position >= 0 && position < items.size() ? items[position] : QString();
}

bool Playlist::next() {
    return choose(position + 1);
}

bool Playlist::previous() {
    return choose(position - 1);
}

bool Playlist::choose(int index) {
    if (index < 0 || index >= items.size()) {
        return false;
    }
    position = index;
    return true;
}

}  // namespace devhost
