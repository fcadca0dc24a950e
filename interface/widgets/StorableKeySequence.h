#pragma once

#include <QKeySequence>

// True when the sequence binds real keys and survives being stored: it is
// not empty, every one of its keys is a key Qt knows (text such as "Foo"
// reads as Qt::Key_unknown, which no key press triggers), and its portable
// text reads back, as native text, to the same sequence. A sequence that
// fails cannot be kept as a shortcut: written out and read again it would
// name no key, or another one (a lone ", " comes back as the comma key).
bool isStorableKeySequence(const QKeySequence& sequence);
