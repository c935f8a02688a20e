#pragma once

#include <QFont>

// Tahoma 8 pt (11 pixels) where the system has it, else the nearest font.
QFont FormFont();
