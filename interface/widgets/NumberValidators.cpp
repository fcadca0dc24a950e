#include "interface/widgets/NumberValidators.h"

#include <QDoubleValidator>
#include <QIntValidator>
#include <QLocale>

namespace {

QLocale numberLocale() {
  QLocale c = QLocale::c();
  // Group separators are neither written nor accepted, so "1,000" is refused.
  c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
  return c;
}

}  // namespace

QIntValidator* createIntValidator(int bottom, int top, QObject* parent) {
  auto* validator = new QIntValidator(bottom, top, parent);
  validator->setLocale(numberLocale());
  return validator;
}

QDoubleValidator* createDoubleValidator(double bottom, double top, int decimals, QObject* parent) {
  auto* validator = new QDoubleValidator(bottom, top, decimals, parent);
  validator->setLocale(numberLocale());
  return validator;
}
