#include "stream_settings.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "uString.h"

namespace PyllSim {

namespace {

// A text that is one decimal number and nothing else, blanks around it
// allowed.
std::optional<double> RealNumber(const std::string& text)
{
    const std::string trimmed = Trimmed(text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(trimmed.c_str(), &end);
    if (*end != '\0' || errno != 0 || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// The items of a comma-separated list, each read by the function; nothing
// when one is not what it reads.
template <typename Item, typename Read>
std::optional<std::vector<Item>> ListOf(const std::string& list, Read read)
{
    std::vector<Item> items;
    for (const std::string& text : ListItems(list)) {
        std::optional<Item> item = read(text);
        if (!item) {
            return std::nullopt;
        }
        items.push_back(*item);
    }
    return items;
}

std::optional<uint32_t> WholeNumber(const std::string& text)
{
    return QX_KEL::uString::ToWholeNumber<uint32_t>(text.c_str(), 0);
}

// "a<separator>b", two whole numbers.
std::optional<std::pair<uint32_t, uint32_t>> NumberPair(const std::string& item, char separator)
{
    const std::size_t at = item.find(separator);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const std::optional<uint32_t> first = WholeNumber(Trimmed(item.substr(0, at)));
    const std::optional<uint32_t> second = WholeNumber(Trimmed(item.substr(at + 1)));
    if (!first || !second) {
        return std::nullopt;
    }
    return std::make_pair(*first, *second);
}

// The "pc" list: "pc/state" items.
std::optional<std::vector<std::pair<uint32_t, uint8_t>>> PcStates(const std::string& list)
{
    return ListOf<std::pair<uint32_t, uint8_t>>(list, [](const std::string& item) {
        const auto pair = NumberPair(item, '/');
        return pair && pair->second <= 0xFF
                   ? std::optional<std::pair<uint32_t, uint8_t>>({pair->first, static_cast<uint8_t>(pair->second)})
                   : std::nullopt;
    });
}

// The "profile" list: "ms:nA" items.
std::optional<std::vector<LoadStep>> ProfileSteps(const std::string& list)
{
    return ListOf<LoadStep>(list, [](const std::string& item) {
        const auto pair = NumberPair(item, ':');
        return pair ? std::optional<LoadStep>({pair->first, pair->second}) : std::nullopt;
    });
}

// The "words" list: hexadecimal u64 items, "0x" optional, one at least.
std::optional<std::vector<uint64_t>> Words(const std::string& list)
{
    std::optional<std::vector<uint64_t>> words = ListOf<uint64_t>(list, [](const std::string& item) {
        return QX_KEL::uString::ToWholeNumber<uint64_t>(item.c_str(), 16);
    });
    return words && !words->empty() ? words : std::nullopt;
}

// The target's supply in mV: the board's BRDK.POD_VOLTAGE (volts) on
// hardware 33, whose probe supplies the voltage the board asks for, else the
// probe's fixed 3300 mV.
std::optional<uint32_t> SupplyMillivolts(uint32_t hardware, const std::optional<std::string>& boardVoltage)
{
    if (hardware != 33 || !boardVoltage) {
        return 3300;
    }
    const std::optional<double> volts = RealNumber(*boardVoltage);
    if (!volts) {
        return std::nullopt;
    }
    // Truncated toward zero, as the energy libraries read it: 3.3 V is 3300 mV.
    const double millivolts = *volts * 1000.0;
    if (!(millivolts >= 0.0 && millivolts < 4294967296.0)) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(millivolts);
}

}  // namespace

std::string Trimmed(std::string text)
{
    QX_KEL::uString::TrimLeft(text, " \t");
    return QX_KEL::uString::TrimRight(text, " \t");
}

std::vector<std::string> ListItems(const std::string& list)
{
    std::vector<std::string> pieces;
    QX_KEL::uString::Split(pieces, list.c_str(), ",");
    std::vector<std::string> items;
    for (const std::string& piece : pieces) {
        if (std::string item = Trimmed(piece); !item.empty()) {
            items.push_back(std::move(item));
        }
    }
    return items;
}

std::optional<std::string> SettingsView::Text(const char* key) const
{
    if (std::optional<std::string> value = PylBoard::FindSetting(overrides_, key)) {
        return value;
    }
    return PylBoard::FindSetting(own_, key);
}

std::optional<uint32_t> SettingsView::Number(const char* key, uint32_t fallback) const
{
    const std::optional<std::string> value = Text(key);
    if (!value) {
        return fallback;
    }
    return QX_KEL::uString::ToWholeNumber<uint32_t>(value->c_str(), 0);
}

std::optional<double> SettingsView::Real(const char* key, double fallback) const
{
    const std::optional<std::string> value = Text(key);
    if (!value) {
        return fallback;
    }
    return RealNumber(*value);
}

std::optional<EnergyModel> ReadEnergyModel(const SettingsView& settings,
                                           const std::optional<std::string>& boardVoltage)
{
    EnergyModel model;
    const std::optional<uint32_t> hardware = settings.Number("hardware", model.hardware);
    const std::optional<uint32_t> current = settings.Number("current_na", 1000000);
    const std::optional<uint32_t> energyTicks = settings.Number("energy_ticks", model.energyTicks);
    const std::optional<double> noloadRate = settings.Real("noload_rate", model.noloadRate);
    const std::optional<double> pulsesPerMa = settings.Real("pulses_per_ma", model.pulsesPerMa);
    const std::optional<uint32_t> digitalRate = settings.Number("digital_rate", model.digitalRate);
    const std::optional<double> adcZero = settings.Real("adc_zero", model.adcZero);
    const std::optional<double> adcPerMa = settings.Real("adc_per_ma", model.adcPerMa);
    const std::optional<double> adcPerMaHi = settings.Real("adc_per_ma_hi", model.adcPerMaHi);
    // Pulses are counted up, and a packet's digital bytes must fit its
    // 16-bit byte count.
    if (!hardware || !current || !energyTicks || *energyTicks == 0 || !noloadRate || *noloadRate < 0 ||
        !pulsesPerMa || *pulsesPerMa < 0 || !digitalRate || *digitalRate > 0xFFFF / 8 || !adcZero || !adcPerMa ||
        !adcPerMaHi) {
        return std::nullopt;
    }
    const std::optional<uint32_t> supply = SupplyMillivolts(*hardware, boardVoltage);
    if (!supply) {
        return std::nullopt;
    }
    model.hardware = *hardware;
    model.supplyMv = *supply;
    model.load = Load(*current);
    if (const std::optional<std::string> list = settings.Text("profile")) {
        std::optional<std::vector<LoadStep>> steps = ProfileSteps(*list);
        if (!steps) {
            return std::nullopt;
        }
        model.load = Load(std::move(*steps), *current);
    }
    model.energyTicks = *energyTicks;
    model.noloadRate = *noloadRate;
    model.pulsesPerMa = *pulsesPerMa;
    model.digitalRate = *digitalRate;
    model.adcZero = *adcZero;
    model.adcPerMa = *adcPerMa;
    model.adcPerMaHi = *adcPerMaHi;
    if (const std::optional<std::string> list = settings.Text("words")) {
        std::optional<std::vector<uint64_t>> words = Words(*list);
        if (!words) {
            return std::nullopt;
        }
        model.words = std::move(*words);
    }
    if (settings.Text("overcurrent_at_ms")) {
        model.overcurrentAtMs = settings.Number("overcurrent_at_ms", 0);
        if (!model.overcurrentAtMs) {
            return std::nullopt;
        }
    }
    return model;
}

std::optional<StreamSettings> ReadStreamSettings(const SettingsView& settings,
                                                 const std::optional<std::string>& boardVoltage,
                                                 const std::optional<std::string>& fixedBytes)
{
    StreamSettings stream;
    if (const std::optional<std::string> pace = settings.Text("pace")) {
        if (PylBoard::SameKey(*pace, "free")) {
            stream.freePace = true;
        } else if (!PylBoard::SameKey(*pace, "realtime")) {
            return std::nullopt;
        }
    }
    const std::optional<uint32_t> length = settings.Number("length_ms", stream.lengthMs);
    const std::optional<uint32_t> chunk = settings.Number("chunk", stream.chunk);
    const std::optional<uint32_t> pcTicks = settings.Number("pc_ticks", stream.pcTicks);
    if (!length || !chunk || *chunk == 0 || !pcTicks) {
        return std::nullopt;
    }
    stream.lengthMs = *length;
    stream.chunk = *chunk;
    stream.pcTicks = *pcTicks;
    if (const std::optional<std::string> list = settings.Text("pc")) {
        auto states = PcStates(*list);
        if (!states) {
            return std::nullopt;
        }
        stream.pcStates = std::move(*states);
    }
    if (const std::optional<std::string> list = settings.Text("pause_at_ms")) {
        std::optional<std::vector<uint32_t>> pauses = ListOf<uint32_t>(*list, WholeNumber);
        if (!pauses) {
            return std::nullopt;
        }
        stream.pauseAtMs = std::move(*pauses);
    }
    std::optional<EnergyModel> model = ReadEnergyModel(settings, boardVoltage);
    if (!model) {
        return std::nullopt;
    }
    stream.model = std::move(*model);
    if (fixedBytes) {
        stream.fixedBytes = fixedBytes;
    } else if (const std::optional<std::string> path = settings.Text("stream")) {
        // The board reader takes any regular file whole, as its bytes.
        stream.fixedBytes = PylBoard::ReadBoardFile(*path);
        if (!stream.fixedBytes) {
            return std::nullopt;
        }
    }
    return stream;
}

}  // namespace PyllSim
