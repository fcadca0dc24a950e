/*
 * Checks each key of the sequence, then round-trips the sequence through its portable text to
 * confirm the stored form reads back unchanged.
 */
#include "interface/widgets/StorableKeySequence.h"

#include <QString>

bool isStorableKeySequence(const QKeySequence& sequence) {
  if (sequence.isEmpty()) return false;
  for (int i = 0; i < sequence.count(); ++i) {
    const int key = sequence[static_cast<uint>(i)] & ~int(Qt::KeyboardModifierMask);
    if (key == 0 || key == Qt::Key_unknown) return false;
  }
  const QString text = sequence.toString(QKeySequence::PortableText);
  return QKeySequence(text, QKeySequence::NativeText) == sequence;
}
