// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The slots of a memory file as comma-separated values, and back.
//
//   Slot,Name,Frequency (Hz),Mode,Unsigned,Signed,kHz switch,Ohm switch,dB switch,Band A,Band B,Digit byte
//   5,Tower,118100000.0,LSB,2400,-200,0,1,0,"1,8M",Auto,193
//
// One line per slot that the file covers, numbers in the C locale without grouping or
// padding: the frequency in Hz with its one decimal (the record holds tenths), the switches
// and the digit byte as the whole byte (0-255), Mode and the bands as the grid's text where
// the value tables list the value, else the byte's value. Fields are quoted where they hold
// a comma, a quote, a line break or blanks at either end.
//
// Back from CSV: every field of a line goes into its slot's record; every byte no column
// covers (and every slot without a line) comes from the base image, or is 0 without one.
// A name shorter than 17 characters ends with a zero byte; the name bytes after it come
// from the base. So the CSV of a file imported onto that file gives the same bytes.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <span>

namespace qal {

// A CSV field: quoted (quotes doubled) where it holds a comma, a quote, a line break or blanks
// at either end.
QString csvField(const QString& text);

// The CSV of every slot that `file` covers (a short file's last record with zeros for the
// bytes it lacks).
QString memoryCsv(std::span<const std::uint8_t> file);

struct CsvProblem {
    int line = 0;  // 1-based line of the file where the row starts
    QString text;
};

struct CsvImport {
    QByteArray image;            // valid when `problems` is empty
    QList<CsvProblem> problems;  // every bad row, in file order
};

// Builds a memory image from `csv` (UTF-8 text) onto `base` (kept whole, extended with zeros
// to 16128 bytes). Columns are found by their header names, in any order; "Slot" is needed,
// a column left out keeps the base's bytes. The separator is ",", ";" or tab, whichever the
// header row holds (most often, outside quotes); with ";" or tab a frequency may write its
// decimal with a comma, as a spreadsheet in such a locale saves it.
CsvImport importMemoryCsv(const QString& csv, const QByteArray& base);

}  // namespace qal
