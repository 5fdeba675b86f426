// SPDX-License-Identifier: MIT
// Reads the facts of each image and the extensions between them, over the stretches of the file
// the parse walked.
#include "cli/file_facts.h"

#include <algorithm>

#include "bytes/ascii_case.h"
#include "bytes/byte_reader.h"
#include "gif/descriptors.h"
#include "gif/gif_format.h"
#include "gif/sub_blocks.h"

namespace quillmere::tools {
namespace {

constexpr uint8_t kApplication = gif::kApplicationLabel;

// The sub-blocks of the chain whose first length byte is at start, and the offset after its
// terminator.
uint64_t ReadSubBlocks(std::span<const uint8_t> bytes, uint64_t start,
                       std::vector<std::span<const uint8_t>>& into) {
    const gif::SubBlockChain chain = gif::WalkSubBlocks(bytes, start, [&](uint64_t at) {
        const uint64_t length = bytes[size_t(at)];
        if (length == 0) return;
        const uint64_t first = at + 1;
        const uint64_t stored =
            std::min<uint64_t>(length, bytes.size() - std::min<uint64_t>(first, bytes.size()));
        into.push_back(bytes.subspan(size_t(std::min<uint64_t>(first, bytes.size())), size_t(stored)));
    });
    return chain.TerminatorOffset + 1;
}

// The extensions from offset at up to end (or the first byte that starts no extension);
// zero bytes between blocks are stepped over, as the parse steps over them.
std::vector<ExtensionFact> ReadExtensions(std::span<const uint8_t> bytes, uint64_t at, uint64_t end) {
    std::vector<ExtensionFact> found;
    end = std::min<uint64_t>(end, bytes.size());
    while (at < end) {
        const uint8_t introducer = bytes[size_t(at)];
        if (introducer == 0x00) {
            ++at;
            continue;
        }
        if (introducer != gif::kExtensionIntroducer || at + 1 >= bytes.size()) break;
        ExtensionFact extension;
        extension.Label = bytes[size_t(at + 1)];
        at = ReadSubBlocks(bytes, at + 2, extension.SubBlocks);
        // The graphic control's fields are the frame's own.
        if (extension.Label != gif::kGraphicControlLabel) found.push_back(std::move(extension));
    }
    return found;
}

}  // namespace

uint64_t ExtensionFact::DataBytes() const {
    uint64_t total = 0;
    for (size_t k = Label == kApplication ? 1 : 0; k < SubBlocks.size(); ++k) total += SubBlocks[k].size();
    return total;
}

std::vector<uint8_t> ExtensionFact::Data() const {
    std::vector<uint8_t> data;
    for (size_t k = Label == kApplication ? 1 : 0; k < SubBlocks.size(); ++k) {
        data.insert(data.end(), SubBlocks[k].begin(), SubBlocks[k].end());
    }
    return data;
}

std::string_view ExtensionFact::ApplicationName() const {
    if (Label != kApplication || SubBlocks.empty()) return {};
    return bytes::AsText(SubBlocks.front());
}

FileFacts ReadFileFacts(std::span<const uint8_t> bytes, const movie::ParsedGif& parsed) {
    FileFacts facts;
    bytes::ByteReader reader(bytes);
    reader.SetPosition(gif::kSignatureLength);
    const auto screen = gif::ReadScreenDescriptor(reader);
    if (!screen) return facts;
    uint64_t at = gif::kHeaderBytes + uint64_t{3} * screen->GlobalTableEntries();
    for (size_t k = 0; k < parsed.Frames.size() && k < parsed.DataBlocks.size(); ++k) {
        const DataBlock& block = parsed.DataBlocks[k];
        const uint64_t separator = uint64_t(std::max(block.StartPos, 1) - 1);
        ImageFacts image;
        image.Extensions = ReadExtensions(bytes, at, separator);
        reader.SetPosition(separator + 1);
        if (const auto descriptor = gif::ReadImageDescriptor(reader)) {
            image.Interlaced = descriptor->Interlaced();
            image.LocalColorTable = descriptor->LocalTableEntries() != 0;
            // After the local table and the minimum code size come the data sub-blocks.
            const uint64_t data = reader.Position() + uint64_t{3} * descriptor->LocalTableEntries() + 1;
            image.DataBytes = gif::WalkSubBlocks(bytes, data).DataBytes;
        }
        facts.Images.push_back(std::move(image));
        at = separator + uint64_t(std::max(block.Length, 0));
    }
    facts.AfterLastImage = ReadExtensions(bytes, at, bytes.size());
    return facts;
}

}  // namespace quillmere::tools
