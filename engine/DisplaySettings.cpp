/*
 * Builds the presentation records for up to eight display heads and creates a device from them.
 * The setters write into the records through ForHeads, for one head or for all eight. CreateDevice
 * calls PrepareRecords first, which fits the formats, multisampling, depth format and behaviour
 * flags to the chosen adapter. CreateDevice then asks the graphics object for the device and wraps
 * one swap chain per head in a CDisplayHead appended to the controller. ReadBackSettings goes the
 * other way, copying the device's behaviour flags and each swap chain's records back into the
 * settings. PrepareRecords and CreateDevice use MonitorIndexOf to pick the same monitor for each
 * head.
 */
#include "engine/DisplaySettings.h"

#include "engine/AdapterRecord.h"
#include "engine/DisplayHead.h"
#include "engine/EngineController.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/Graphics.h"
#include "platform/gfx/SwapChain.h"

#include <algorithm>

namespace Qen
{

using namespace Platform::Gfx;

namespace
{

// Applies f to record `head`, or to all eight for -1.
template <typename F> void ForHeads(PresentParameters (&records)[CDisplaySettings::kMaxHeads], int head, F f)
{
    // Any other index, such as -2 or 8, matches neither branch, so the call changes nothing.
    if (head == -1)
    {
        for (PresentParameters& record : records)
        {
            f(record);
        }
    }
    else if (head >= 0 && head < CDisplaySettings::kMaxHeads)
    {
        f(records[head]);
    }
}

} // namespace

CDisplaySettings::CDisplaySettings()
{
    // Every record starts as a windowed 640 × 480 buffer. A back-buffer format of Unknown is left
    // for PrepareRecords to replace with the monitor's current format.
    for (PresentParameters& record : records)
    {
        record.BackBufferWidth = 640;
        record.BackBufferHeight = 480;
        record.BackBufferFormat = Format::Unknown;
        record.BackBufferCount = 1;
        record.MultiSampleType = MultiSample::None;
        record.MultiSampleQuality = 0;
        record.SwapEffect = SwapEffect::Discard;
        record.hDeviceWindow = nullptr;
        record.Windowed = 1;
        record.EnableAutoDepthStencil = 1;
        record.AutoDepthStencilFormat = Format::D24X8;
        record.Flags = 2;
        record.FullScreen_RefreshRateInHz = 0;
        record.PresentationInterval = 0x80000000u;
    }
}

bool CDisplaySettings::SetAdapter(CAdapterRecord* adapter)
{
    // The adapter is stored even when it is null or not a group master; the answer only reports
    // whether it is ordinal 0 within its group.
    chosenAdapter = adapter;
    return adapter != nullptr && adapter->caps.AdapterOrdinalInGroup == 0;
}

void CDisplaySettings::SetWindowSize(const BaseLib::CSize& size, int head)
{
    ForHeads(records, head, [&](PresentParameters& record) {
        record.BackBufferWidth = static_cast<std::uint32_t>(size.cx);
        record.BackBufferHeight = static_cast<std::uint32_t>(size.cy);
    });
}

void CDisplaySettings::SetMultiSampling(bool enable, std::uint32_t quality, int head)
{
    ForHeads(records, head, [&](PresentParameters& record) {
        record.MultiSampleType = enable ? MultiSample::NonMaskable : MultiSample::None;
        record.MultiSampleQuality = quality;
    });
}

void CDisplaySettings::SetBackBufferFormat(std::uint32_t format)
{
    ForHeads(records, -1, [&](PresentParameters& record) { record.BackBufferFormat = format; });
}

void CDisplaySettings::SetDepthStencilFormat(std::uint32_t format)
{
    ForHeads(records, -1, [&](PresentParameters& record) { record.AutoDepthStencilFormat = format; });
}

std::uint32_t CDisplaySettings::MonitorIndexOf(int head) const
{
    // Only head 0's windowed flag decides: in full screen head i maps to monitor i, otherwise
    // every head shares monitor 0.
    return records[0].Windowed == 0 ? static_cast<std::uint32_t>(head) : 0u;
}

bool CheckMultiSampling(const CAdapterRecord& adapter, std::uint32_t backBufferFormat,
                        std::uint32_t depthFormat, bool windowed, std::uint32_t* quality)
{
    const auto ordinal = static_cast<std::uint32_t>(adapter.ordinal);
    std::uint32_t colourLevels = 0;
    std::uint32_t depthLevels = 0;
    // The colour format and the depth format are queried with the same multisample type. Either
    // failure answers false and leaves *quality untouched. For example, 4 colour levels and 2
    // depth levels give quality 1.
    if (Failed(adapter.graphics->CheckDeviceMultiSampleType(ordinal, adapter.deviceType, backBufferFormat,
                                                            windowed, MultiSample::NonMaskable,
                                                            &colourLevels)) ||
        Failed(adapter.graphics->CheckDeviceMultiSampleType(
            ordinal, adapter.deviceType, depthFormat, windowed, MultiSample::NonMaskable, &depthLevels)))
    {
        return false;
    }
    // Both succeeded, so each names at least one level.
    *quality = std::min(colourLevels, depthLevels) - 1;
    return true;
}

void CDisplaySettings::PrepareRecords()
{
    // Without an adapter nothing can be checked, so the records stay as they were set.
    if (chosenAdapter == nullptr)
    {
        return;
    }
    CAdapterRecord& adapter = *chosenAdapter;
    PresentParameters& head0 = records[0];
    // The group flag is recomputed on each call, so going back to windowed mode or to one head
    // clears a flag set by an earlier call.
    if (head0.Windowed == 0 && headCount > 1)
    {
        behaviorFlags |= CreateFlag::AdapterGroupDevice;
    }
    else
    {
        behaviorFlags &= ~CreateFlag::AdapterGroupDevice;
    }

    // A headCount outside 0..8 is clamped so the loop stays inside the record array; a negative
    // count prepares no head.
    const int heads = std::clamp(headCount, 0, kMaxHeads);
    for (int i = 0; i < heads; ++i)
    {
        PresentParameters& record = records[i];
        const CMonitorEntry* monitor = adapter.MonitorFor(MonitorIndexOf(i));
        // A format is replaced only while it is still Unknown, and only when the adapter has an
        // entry for that monitor.
        if (record.BackBufferFormat == Format::Unknown && monitor != nullptr)
        {
            record.BackBufferFormat = monitor->currentMode.Format;
        }
        // Every head is checked with head 0's depth format and windowed flag. The quality the head
        // asked for is kept if the adapter allows it, else lowered: asking for 3 where levels is 1
        // stores 1.
        if (record.MultiSampleType != MultiSample::None)
        {
            std::uint32_t levels = 0;
            if (CheckMultiSampling(adapter, record.BackBufferFormat, head0.AutoDepthStencilFormat,
                                   head0.Windowed == 1, &levels))
            {
                SetMultiSampling(true, std::min(levels, record.MultiSampleQuality), i);
            }
            else
            {
                // A refused combination switches multisampling off for this head only.
                SetMultiSampling(false, 0, i);
            }
        }
    }

    const auto ordinal = static_cast<std::uint32_t>(adapter.ordinal);
    const std::uint32_t depth = head0.AutoDepthStencilFormat;
    // Both checks use head 0's back-buffer format. A refusal of either sets D16 in all eight
    // records, not just head 0, and D16 itself is not checked again.
    if (Failed(adapter.graphics->CheckDeviceFormat(ordinal, adapter.deviceType, head0.BackBufferFormat,
                                                   Usage::DepthStencil, ResourceType::Surface, depth)) ||
        Failed(adapter.graphics->CheckDepthStencilMatch(ordinal, adapter.deviceType, head0.BackBufferFormat,
                                                        head0.BackBufferFormat, depth)))
    {
        SetDepthStencilFormat(Format::D16);
    }

    // An adapter without hardware transform and lighting loses the hardware and mixed processing
    // flags in favour of software processing.
    if ((adapter.caps.DevCaps & DevCapsBit::HwTransformAndLight) == 0)
    {
        behaviorFlags &= ~(CreateFlag::HardwareVertexProcessing | CreateFlag::MixedVertexProcessing);
        behaviorFlags |= CreateFlag::SoftwareVertexProcessing;
    }
    // Software or mixed processing, whether it came from the adapter check or was set earlier,
    // also removes the pure-device flag.
    if ((behaviorFlags & (CreateFlag::SoftwareVertexProcessing | CreateFlag::MixedVertexProcessing)) != 0)
    {
        behaviorFlags &= ~CreateFlag::PureDevice;
    }
}

bool CDisplaySettings::CreateDevice(CEngineController& controller, CDeviceFailureReporter& reporter,
                                    Graphics* graphics, Device** device)
{
    PrepareRecords();
    // Working on a local copy lets forced software processing apply to this creation without
    // changing behaviorFlags.
    std::uint32_t flags = behaviorFlags;
    if (softwareVertexProcessing)
    {
        flags &= ~0xD0u;
        flags |= CreateFlag::SoftwareVertexProcessing;
    }
    std::uint32_t type = DeviceType::Hal;
    // The reference rasterizer takes priority over the adapter's own device type. Without an
    // adapter, the Hal type and ordinal 0 are used.
    if (referenceRasterizer)
    {
        type = DeviceType::Ref;
    }
    else if (chosenAdapter != nullptr)
    {
        type = chosenAdapter->deviceType;
    }
    const std::uint32_t ordinal =
        chosenAdapter != nullptr ? static_cast<std::uint32_t>(chosenAdapter->ordinal) : 0;

    *device = nullptr;
    // The whole record array is passed, together with head 0's window.
    Result result = graphics->CreateDevice(ordinal, type, records[0].hDeviceWindow, flags, records, device);
    if (Failed(result))
    {
        *device = nullptr;
        reporter.ReportCreateDeviceFailed(result);
        return false;
    }

    // New heads are appended after any heads already present. firstHead marks where this call's
    // heads begin, so a failure removes only those.
    std::vector<CDisplayHead*>& heads = controller.GetHeads();
    const std::size_t firstHead = heads.size();
    const int count = std::clamp(headCount, 0, kMaxHeads);
    for (int i = 0; i < count; ++i)
    {
        SwapChain* swapChain = nullptr;
        const auto index = static_cast<std::uint32_t>(i);
        // Swap chains the device already has are fetched by index; past that count, an additional
        // swap chain is created from the head's own record.
        result = index < (*device)->GetNumberOfSwapChains()
                     ? (*device)->GetSwapChain(index, &swapChain)
                     : (*device)->CreateAdditionalSwapChain(&records[i], &swapChain);
        if (Failed(result) || swapChain == nullptr)
        {
            // A head without a swap chain would fail every frame: the device counts as not made.
            if (swapChain != nullptr)
            {
                swapChain->Release();
            }
            while (heads.size() > firstHead)
            {
                delete heads.back();
                heads.pop_back();
            }
            (*device)->Release();
            *device = nullptr;
            // A call that reports success but gives no swap chain is reported as InvalidCall.
            reporter.ReportCreateDeviceFailed(Failed(result) ? result : InvalidCall);
            return false;
        }
        // The reference obtained from GetSwapChain or CreateAdditionalSwapChain is released at the
        // end of the iteration, after the head has the swap chain attached.
        auto* head = new CDisplayHead(&controller);
        head->AttachSwapChain(swapChain);
        // The physical size is copied only when both an adapter and its monitor entry exist;
        // otherwise the head keeps its own values.
        if (const CMonitorEntry* monitor =
                chosenAdapter != nullptr ? chosenAdapter->MonitorFor(MonitorIndexOf(i)) : nullptr)
        {
            head->physicalWidthMillimetres = monitor->widthMillimetres;
            head->physicalHeightMillimetres = monitor->heightMillimetres;
        }
        heads.push_back(head);
        swapChain->Release();
    }
    return true;
}

void ReadBackSettings(Device* device, CDisplaySettings& settings)
{
    DeviceCreationParameters creation;
    device->GetCreationParameters(&creation);
    settings.behaviorFlags = creation.BehaviorFlags;
    // At most eight swap chains are read; any beyond that are ignored, and headCount becomes the
    // number read.
    const std::uint32_t count =
        std::min<std::uint32_t>(device->GetNumberOfSwapChains(), CDisplaySettings::kMaxHeads);
    settings.headCount = static_cast<std::int32_t>(count);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        SwapChain* swapChain = nullptr;
        // A swap chain that cannot be fetched leaves its record unchanged.
        if (Succeeded(device->GetSwapChain(i, &swapChain)) && swapChain != nullptr)
        {
            swapChain->GetPresentParameters(&settings.records[i]);
            swapChain->Release();
        }
    }
}

} // namespace Qen
