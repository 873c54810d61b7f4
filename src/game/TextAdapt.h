#pragma once
// A label that must fit a fixed width ("maxwidth"). It starts at its largest
// font size and shrinks a pixel at a time; at the first size whose rendering
// needs no more squeeze than "min_scale_x" it squeezes itself horizontally to
// fit. Still too wide at its smallest size, it squeezes as far as it may and
// then cuts the text with "...", or turns it into a ticker that runs the text
// through the field a byte at a time, or leaves it as it is.

#include <cstdint>
#include <string>
#include <vector>

#include "scene/Text.h"

class vg_TextAdapt : public vk_Text {
public:
    static constexpr const char* typeName = "textadapt";

    // What a text too wide at its smallest size and squeeze becomes.
    enum ShortText : int32_t { Ellipsis = 0, Ticker = 1 };

    vg_TextAdapt() = default;
    explicit vg_TextAdapt(const std::string& objectName) : vk_Text(objectName) {}
    ~vg_TextAdapt() override = default;

    // Its own properties first, then the text's (which fit the text again).
    void SetProperties(const vk_DataTable& table) override;
    void GetProperties(vk_DataTable& table, bool withDrawSize) const override;
    void DescribeProperties(std::vector<vk_PropertyInfo>& out) const override;
    std::string GetTypeName() const override { return typeName; }
    void ResetDefaults() override;
    // Property tracks, then the ticker's step.
    void OnProcess(const vk_FrameTime& frameTime) override;
    // Fits the text again from the largest size and no squeeze.
    void Refresh() override;

    // These store only: the next refresh uses them.
    void SetMinFontSize(int32_t size) { minFontSize = size; }
    int32_t GetMinFontSize() const { return minFontSize; }
    void SetMaxFontSize(int32_t size) { maxFontSize = size; }
    int32_t GetMaxFontSize() const { return maxFontSize; }
    void SetMinScaleX(float scale) { minScaleX = scale; }
    float GetMinScaleX() const { return minScaleX; }
    void SetShortTextType(int32_t type) { shortTextType = type; }
    int32_t GetShortTextType() const { return shortTextType; }

    bool IsTicking() const { return ticking; }
    const std::string& GetTickerText() const { return tickerText; }
    int32_t GetTickerIndex() const { return tickerIndex; }

private:
    static const vk_PropertyTable<vg_TextAdapt>& Properties();

    // Renders `shown` on one line as the object's texture; its width (0 when nothing was made).
    float Measure(const std::string& shown);
    void FitText();
    // At the smallest size and squeeze: the text less its end and "...", as long as it fits.
    void Cut(float room);
    // At the smallest size and squeeze: the padded text the ticker runs through the field.
    void StartTicker(float room);
    // The ticker's next window.
    void Tick();

    int32_t shortTextType = Ellipsis;
    int32_t minFontSize = 16;
    int32_t maxFontSize = 20;
    float minScaleX = 0.8f;
    float delayLetter = 0.2f;
    float tickerTime = 0.0f;
    int32_t tickerIndex = 0;
    int32_t padLength = 0;
    bool ticking = false;
    std::string tickerText;
};
