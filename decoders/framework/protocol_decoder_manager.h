// The protocol decoder manager: loads the decode units a decoder of decode
// units needs, one library per unit, and builds the decoder's two routers
// over them. It owns the units, their libraries and the routers.
//
// Which units: the default unit StmDefaultUnit for master 255, always
// first; then, when the decoder has a chip-identification object and a
// configuration manager, one unit per module of the CPU's description that
// names a unit library ("masterid.decoder") for its masters
// ("masterid.name"); then one bus-monitor unit and one ring-accelerator unit
// for the masters of the system-trace aggregators the configuration names
// ("STP_Aggregator_Names"). Units whose library name contains "Preprocess"
// go to the pre-process router, all others to the decode router.
//
// Unit libraries are looked for in the folder of the loaded lumen library
// first, then by name. The working directory is never changed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "decode_router.h"
#include "decoder_configuration.h"
#include "decoder_unit.h"
#include "uDll.h"

namespace Qx {
namespace Kel {
namespace Trace {

class CChipIdLookup;
class ChipIdEntry;
class CDataSourceBillow;
class CDecoderRouter;
class CDeviceConfigManager;

class CProtocolDecoderManagerIF {
public:
    // Makes the pre-process router over the pre-process units, then the
    // decode router over the decode units. The routers stay the manager's.
    virtual void CreateRouters(CDecodeRouterIF** decodeRouter, CDecodeRouterIF** preprocessRouter) = 0;

protected:
    ~CProtocolDecoderManagerIF() = default;
};

class CProtocolDecoderManager : public CProtocolDecoderManagerIF {
public:
    static constexpr const char* kDefaultUnit = "StmDefaultUnit";
    static constexpr std::uint32_t kDefaultUnitMaster = 255;
    static constexpr const char* kBusMonitorUnit = "StpBusWatch2Decoder";
    static constexpr const char* kRingAcceleratorUnit = "StpRingaccDecoder";

    CProtocolDecoderManager();
    // Destroys the routers, then every unit through its library's
    // DestroyDecoderUnit (decode units first, each list in order), releasing
    // each library after its unit.
    virtual ~CProtocolDecoderManager();

    CProtocolDecoderManager(const CProtocolDecoderManager&) = delete;
    CProtocolDecoderManager& operator=(const CProtocolDecoderManager&) = delete;

    // Keeps the four (not owned; the manager, the data source and the lookup
    // may be null) and registers the units. Decoder error 25 when lumen, the
    // default unit or the CPU's description cannot be had.
    void Init(CDeviceConfigManager* configManager, CDataSourceBillow* dataSource, CChipIdLookup* chipIdLookup,
              DecoderConfiguration* configuration);

    // A second call replaces the routers of the first.
    void CreateRouters(CDecodeRouterIF** decodeRouter, CDecodeRouterIF** preprocessRouter) override;

protected:
    // Loads the library, makes its unit and hands it the decoder's
    // pointers and the masters. False when the library cannot be loaded;
    // true when it loads, also when it makes no unit (it is released again).
    virtual bool RegisterUnit(const std::string& libraryName, const std::vector<std::uint32_t>& masterIds);

private:
    struct LoadedUnit {
        std::unique_ptr<QX_KEL::uDll> library;
        CDecoderUnitIF* unit = nullptr;
        DestroyDecoderUnitFunction destroy = nullptr;
    };

    // What one module of a description says: its unit library (exactly one
    // "masterid.decoder") and its masters.
    struct ModuleUnit {
        std::string libraryName;
        std::vector<std::uint32_t> masterIds;
    };

    void RegisterDefaultUnit();
    void RegisterModuleUnits();
    void RegisterAggregatorUnits();
    // Logs the unit's library when asked, and every master.
    static ModuleUnit ReadModule(ChipIdEntry& module, bool logUnit);
    static std::vector<CDecoderUnitIF*> UnitList(const std::vector<LoadedUnit>& units);
    static void DestroyUnits(std::vector<LoadedUnit>& units);

    DecoderConfiguration* configuration_ = nullptr;
    CDeviceConfigManager* configManager_ = nullptr;
    CChipIdLookup* chipIdLookup_ = nullptr;
    CDataSourceBillow* dataSource_ = nullptr;
    std::vector<LoadedUnit> decodeUnits_;
    std::vector<LoadedUnit> preprocessUnits_;
    // The lumen library's folder, where unit libraries are looked for first.
    std::string unitFolder_;
    std::unique_ptr<CDecoderRouter> decodeRouter_;
    std::unique_ptr<CDecoderRouter> preprocessRouter_;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
