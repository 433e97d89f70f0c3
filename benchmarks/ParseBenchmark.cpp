// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter's read path: cutting lines and parsing records, as the read thread does.
// Run: build/benchmarks/parse-benchmark
#include "media/StreamRecord.h"

#include <benchmark/benchmark.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

namespace {

// Times how a newline-terminated JSON record is reassembled from pieces and parsed, with and
// without a large cover. The record is built once before the timed loop; each pass then feeds it
// through one LineBuffer in pipe-sized pieces and parses the lines that come out complete.
QByteArray recordLine(qsizetype coverBytes)
{
    QJsonObject payload{
        {"title", "Harbour Lights at the End of a Long Summer Evening"},
        {"artist", "The Quiet Boats"},
        {"playing", true},
        {"bundleIdentifier", "org.gnome.Rhythmbox3"},
        {"duration", 245.9},
        {"elapsedTime", 59.99},
    };
    if (coverBytes > 0) {
        QByteArray cover(coverBytes, Qt::Uninitialized);
        // A fixed seed gives the same cover bytes on each run, so timings stay comparable.
        QRandomGenerator generator(7);
        for (char &byte : cover)
            byte = char(generator.bounded(256));
        payload.insert("artworkData", QString::fromLatin1(cover.toBase64()));
    }
    return QJsonDocument(QJsonObject{{"payload", payload}}).toJson(QJsonDocument::Compact) + '\n';
}

void readPath(benchmark::State &state, qsizetype coverBytes)
{
    const QByteArray line = recordLine(coverBytes);
    LineBuffer buffer;
    for (auto _ : state) {
        // The pipe delivers at most 64 KiB a read.
        for (qsizetype at = 0; at < line.size(); at += 64 * 1024) {
            // One MiB of cover is 1,398,104 characters in base64, so that line arrives in 22
            // pieces, the last one shorter, and is complete only with the last, which carries the
            // newline.
            for (const QByteArray &complete : buffer.append(line.mid(at, 64 * 1024)))
                benchmark::DoNotOptimize(parseStreamLine(complete));
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * line.size());
}

void TypicalRecord(benchmark::State &state)
{
    readPath(state, 0);
}
void RecordWithOneMegabyteCover(benchmark::State &state)
{
    readPath(state, 1024 * 1024);
}

} // namespace

BENCHMARK(TypicalRecord);
BENCHMARK(RecordWithOneMegabyteCover)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
