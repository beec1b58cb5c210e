#pragma once

// A hard copy of a window into a picture file, and the two ways grid cells
// draw one line of text.

#include <QColor>
#include <QPainter>
#include <QWidget>
#include <string>

// Copies the window, with its frame where the platform lets a program read
// the screen, else the widget as it paints itself, into a picture of the
// given size (no scaling; what the window does not cover stays black) and
// writes it as JPEG or as a Windows bitmap under the file name with its own
// extension replaced (".jpg" or ".bmp"). The click sounds twice in every
// case. False, with the reason in `error`, when the file could not be written.
bool CaptureWindowToFile(QWidget* window, int height, int width, bool jpeg,
                         const std::string& fileName, std::string* error = nullptr);

// Draws the text at (x, y), its top-left corner, padded with blanks or cut
// to `width` characters, in the painter's pen over its brush, so that a
// shorter text covers a longer one drawn there before.
void CanvasTextOutPadded(QPainter& canvas, int x, int y, int width, const std::string& text);

// Sets the brush and pen colours and draws the text as above; an empty text
// draws nothing and leaves the colours as they were.
void CanvasTextOutColored(QPainter& canvas, int x, int y, const QColor& fontColor,
                          const QColor& brushColor, const std::string& text);
