#pragma once

class QDoubleValidator;
class QIntValidator;
class QObject;

// Validators of the number fields. They read and accept numbers as the fields'
// values are parsed (QString::toInt / toDouble: '.' decimals, no group
// separators) whatever the user's locale: a locale validator under a German
// locale accepts "1,5", which toDouble reads as 0, and refuses "1.5".
QIntValidator* createIntValidator(int bottom, int top, QObject* parent);
QDoubleValidator* createDoubleValidator(double bottom, double top, int decimals, QObject* parent);
