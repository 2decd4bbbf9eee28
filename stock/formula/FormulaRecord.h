// One stored indicator formula: name, texts, source, parameters with their
// ranges and per-period values, horizontal lines, usable periods and flags.
#pragma once

#include "win/CString.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CArchive;

// The value of one parameter for each of the 16 period slots.
struct FLOAT11
{
    float value[16];
};
static_assert(sizeof(FLOAT11) == 64, "FLOAT11 is 16 floats");

#pragma pack(push, 1)
// The record's fixed block, stored as one piece.
struct tagFormulaBlock
{
    float paramMax[8];
    float paramMin[8];
    float paramDefault[8];
    float paramGroup4[8];
    float hLines[7];
    uint8_t reserved156[12];
    uint8_t usablePeriods[16];
    int32_t systemFlag;
    int32_t commonFlag;
    int32_t passwordFlag;
    uint8_t mainChart;
    uint8_t paramCount;
    uint8_t reserved198;
    uint8_t hasSettings;
    uint8_t reserved200[8];
    uint8_t fixedValues;
    uint8_t usesDeploy;
    uint8_t reserved210[2];
    int32_t formulaId;
    uint8_t reserved216[24];
};
#pragma pack(pop)
static_assert(sizeof(tagFormulaBlock) == 240, "the formula block is 240 bytes");
static_assert(offsetof(tagFormulaBlock, hLines) == 128);
static_assert(offsetof(tagFormulaBlock, usablePeriods) == 168);
static_assert(offsetof(tagFormulaBlock, systemFlag) == 184);
static_assert(offsetof(tagFormulaBlock, mainChart) == 196);
static_assert(offsetof(tagFormulaBlock, fixedValues) == 208);
static_assert(offsetof(tagFormulaBlock, formulaId) == 212);

// The bits of a horizontal line that is not set (about -1.0e21).
constexpr uint32_t kUnsetLineBits = 0xE258D727u;
float UnsetLineValue();
bool IsUnsetLine(float value);

// Formula id that stays in memory but is never written to the library.
constexpr int32_t kUnsavedFormulaId = 33134999;

class CFormularContent
{
public:
    static constexpr const char* kClassName = "CFormularContent";
    static constexpr uint16_t kSchema = 1;
    static constexpr int kSettingsSize = 72;
    using SettingsBlock = std::array<uint8_t, kSettingsSize>;

    CFormularContent();
    CFormularContent(const CFormularContent&) = delete;
    CFormularContent& operator=(const CFormularContent&) = delete;
    virtual ~CFormularContent();

    static CFormularContent* CreateObject();

    void CopyFrom(const CFormularContent* other);
    // The current form when the process-wide switch is set, else the legacy form.
    virtual void Serialize(CArchive& ar);
    float GetParamValue(int index, int periodCode) const;
    void ResetPeriodValues();
    // Compiles the source to find whether it uses the deploy functions.
    uint8_t CheckDeployUse();
    // A settings block with its defaults.
    static SettingsBlock DefaultSettings();

    tagFormulaBlock m_block;
    std::unique_ptr<SettingsBlock> m_settings;
    std::vector<FLOAT11> m_periodValues;
    CString m_name;
    CString m_password;
    CString m_description;
    CString m_descriptionByLang[3];
    CString m_guide;
    CString m_guideByLang[3];
    CString m_paramNames[8];
    CString m_source;
    CString m_explanation;
    CString m_explanationByLang[3];
    CString m_lockedText;
    CString m_readOnlyText;
    CString m_text1;
    CString m_text2;
    CString m_category;
    CString m_categoryByLang[3];
    CString m_term;
    CString m_text3;
    float m_currentValues[8] = {};

private:
    void SerializeCurrent(CArchive& ar);
    void SerializeLegacy(CArchive& ar);
};

// The slot of a period code in the configuration's period list (0 when absent).
int FormulaPeriodSlot(int periodCode);

// The process-wide switch that selects the current record form.
void SetFormulaCurrentForm(bool on);
bool IsFormulaCurrentForm();

// Writes a record as an object of its class (tag, then data).
void WriteFormulaObject(CArchive& ar, CFormularContent& record);
// Reads an object: a new record, or null when the archive holds the null tag
// or a reference to an object read before. Throws on anything else.
std::unique_ptr<CFormularContent> ReadFormulaObject(CArchive& ar);
