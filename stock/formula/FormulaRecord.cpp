/*
 * Holds one formula record in memory, copies it, and moves it to and from an archive as a tagged
 * object. ReadFormulaObject checks the tag, builds a record and lets Serialize fill it;
 * WriteFormulaObject does the reverse. Serialize takes one of two layouts according to a
 * process-wide switch kept in FormulaState(), so that switch has to be set before records are read
 * or written. Parameter values are looked up per period slot, falling back to the record's
 * defaults where no period values are held.
 */
#include "formula/FormulaRecord.h"
#include "formula/FormulaState.h"

#include "formula/FormulaArchive.h"
#include "formula/FormulaCompute.h"
#include "core/KLineBar.h"

#include <algorithm>
#include <cstring>

namespace {

#define g_currentForm (FormulaState().bCurrentForm)

constexpr int32_t kCurrentFormMark = 0x03B71E1A;

// The configuration's period list; a code's position is its period slot.
constexpr int kPeriodList[15] = {35, 36, 1, 2, 3, 4, 37, 38, 5, 6, 7, 16, 17, 15, 8};

// Offsets count bytes, and the caller keeps at + 4 within the 72-byte block. Copying with memcpy
// avoids treating the byte array as an int.
void PutInt(CFormularContent::SettingsBlock& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }

void PutFloat(CFormularContent::SettingsBlock& b, size_t at, float v) { std::memcpy(b.data() + at, &v, 4); }

} // namespace

float UnsetLineValue()
{
    float f;
    std::memcpy(&f, &kUnsetLineBits, 4);
    return f;
}

// Compares bit patterns, not float values, so only the exact marker made by UnsetLineValue counts
// and a nearby number is an ordinary line.
bool IsUnsetLine(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits == kUnsetLineBits;
}

void SetFormulaCurrentForm(bool on) { g_currentForm = on; }

bool IsFormulaCurrentForm() { return g_currentForm; }

// Code 5 gives slot 8, for example. An unknown code gives 0, the same slot as code 35, so callers
// can index with the result without a check; slot 15 is never returned.
int FormulaPeriodSlot(int periodCode)
{
    for (int i = 0; i < 15; ++i)
        if (kPeriodList[i] == periodCode) return i;
    return 0;
}

CFormularContent::CFormularContent()
{
    // The block has no initialisers of its own, so it is zeroed before the few non-zero defaults
    // are set.
    std::memset(&m_block, 0, sizeof m_block);
    std::fill(std::begin(m_block.usablePeriods), std::end(m_block.usablePeriods), uint8_t(1));
    m_block.systemFlag = 1;
    m_block.commonFlag = 0;
    m_block.fixedValues = 0;
}

CFormularContent::~CFormularContent() = default;

// The caller owns the returned record.
CFormularContent* CFormularContent::CreateObject() { return new CFormularContent(); }

CFormularContent::SettingsBlock CFormularContent::DefaultSettings()
{
    // Value-initialising zeroes the bytes that no Put call below reaches, such as offset 36 and
    // those from 56 on.
    SettingsBlock b{};
    for (int i = 0; i < 4; ++i) PutInt(b, 4 * i, 5);
    PutInt(b, 16, 0xFF0000);
    PutInt(b, 20, 0x00FF00);
    PutInt(b, 24, 0xFF0000);
    PutInt(b, 28, 0x00FF00);
    PutInt(b, 32, 0);
    PutFloat(b, 40, -0.2f);
    PutFloat(b, 44, 0.5f);
    PutFloat(b, 48, 20.0f);
    PutFloat(b, 52, 10000.0f);
    return b;
}

// A null source or the record itself leaves everything unchanged. Settings are copied into this
// record's own buffer, so two records never share one. The per-language texts and m_currentValues
// are not copied.
void CFormularContent::CopyFrom(const CFormularContent* o)
{
    if (!o || o == this) return;
    m_block = o->m_block;
    if (m_block.hasSettings == 1) {
        if (!m_settings) m_settings = std::make_unique<SettingsBlock>(DefaultSettings());
        if (o->m_settings) std::memcpy(m_settings->data(), o->m_settings->data(), 68);
    }
    m_periodValues = o->m_periodValues;
    m_name = o->m_name;
    m_password = o->m_password;
    m_description = o->m_description;
    m_guide = o->m_guide;
    for (int i = 0; i < 8; ++i) m_paramNames[i] = o->m_paramNames[i];
    m_source = o->m_source;
    m_explanation = o->m_explanation;
    m_lockedText = o->m_lockedText;
    m_readOnlyText = o->m_readOnlyText;
    m_text1 = o->m_text1;
    m_text2 = o->m_text2;
    m_category = o->m_category;
    m_term = o->m_term;
    m_text3 = o->m_text3;
}

// The order of the checks matters: fixedValues overrides the period values, and a parameter
// without a period entry yields its default. An index outside 0 to 7 yields 0.
float CFormularContent::GetParamValue(int index, int periodCode) const
{
    if (index < 0 || index >= 8) return 0;
    if (m_block.fixedValues) return m_currentValues[index];
    if (index >= static_cast<int>(m_periodValues.size())) return m_block.paramDefault[index];
    return m_periodValues[static_cast<size_t>(index)].value[FormulaPeriodSlot(periodCode)];
}

// Discards the held period values and gives each parameter its default in all 16 slots. With
// paramCount 2 and defaults 12 and 26, the result is two entries, one full of 12 and one full of
// 26.
void CFormularContent::ResetPeriodValues()
{
    m_periodValues.clear();
    const int count = std::min<int>(m_block.paramCount, 8);
    for (int i = 0; i < count; ++i) {
        FLOAT11 f;
        std::fill(std::begin(f.value), std::end(f.value), m_block.paramDefault[i]);
        m_periodValues.push_back(f);
    }
}

uint8_t CFormularContent::CheckDeployUse()
{
    // Works on a lower-cased copy, so m_source keeps its spelling. The formula is compiled but not
    // run, and the answer is also kept in the block.
    CString text(m_source);
    text.MakeLower();
    tagKLineBar bar{};
    bar.wholeVolume = -1;
    CFormularComputeParent engine(text, &bar);
    engine.Compile();
    m_block.usesDeploy = engine.m_usesDeploy;
    return m_block.usesDeploy;
}

// The layout is chosen by the switch alone, not detected from the data. Loading with the other
// setting than the one used for saving would read fields from the wrong positions.
void CFormularContent::Serialize(CArchive& ar)
{
    if (g_currentForm)
        SerializeCurrent(ar);
    else
        SerializeLegacy(ar);
}

void CFormularContent::SerializeCurrent(CArchive& ar)
{
    if (ar.IsStoring()) {
        // Set before the block is written, so that the block's copy and the separate flag after it
        // agree.
        m_block.hasSettings = m_settings ? 1 : 0;
        ar.Write(&m_block, sizeof m_block);
        ar << kCurrentFormMark;
        ar << m_block.hasSettings;
        if (m_settings) ar.Write(m_settings->data(), kSettingsSize);
        // Period values are written only when there is one entry per parameter. With paramCount 3
        // and two entries, n is 0, and loading then rebuilds three entries from the defaults.
        const uint8_t n =
            static_cast<uint8_t>(m_periodValues.size()) == m_block.paramCount && m_periodValues.size() <= 255
            ? static_cast<uint8_t>(m_periodValues.size())
            : uint8_t(0);
        ar << n;
        for (int i = 0; i < n; ++i)
            for (float v : m_periodValues[static_cast<size_t>(i)].value) ar << v;
        ar << m_name << m_password << m_description << m_guide;
        for (const CString& p : m_paramNames) ar << p;
        ar << m_source << m_explanation << m_lockedText << m_readOnlyText << m_text1 << m_text2 << m_category << m_term
           << m_text3;
        ar << m_block.systemFlag;
        ar.Write(m_block.usablePeriods, 16);
        for (int i = 0; i < 3; ++i)
            ar << m_descriptionByLang[i] << m_guideByLang[i] << m_explanationByLang[i] << m_categoryByLang[i];
        return;
    }
    ar.Read(&m_block, sizeof m_block);
    // More than eight parameters cannot be held: the rest are dropped.
    if (m_block.paramCount > 8) m_block.paramCount = 8;
    int32_t mark = 0;
    ar >> mark;
    uint8_t flag = 0;
    ar >> flag;
    m_block.hasSettings = flag;
    if (flag == 1) {
        if (!m_settings) m_settings = std::make_unique<SettingsBlock>(DefaultSettings());
        ar.Read(m_settings->data(), kSettingsSize);
    }
    uint8_t n = 0;
    ar >> n;
    m_periodValues.clear();
    // All n entries are consumed even if they are dropped afterwards, because the texts follow
    // them in the stream.
    for (int i = 0; i < n; ++i) {
        FLOAT11 f;
        for (float& v : f.value) ar >> v;
        m_periodValues.push_back(f);
    }
    // A stored count of 9 is cut to 8 above, so nine period entries no longer match and are
    // replaced by defaults.
    if (n != m_block.paramCount) ResetPeriodValues();
    // Current values are not in the stream. One outside the range just loaded takes the default: a
    // 0 with range 1 to 100 and default 20 becomes 20.
    for (int i = 0; i < m_block.paramCount; ++i)
        if (m_currentValues[i] > m_block.paramMax[i] || m_currentValues[i] < m_block.paramMin[i])
            m_currentValues[i] = m_block.paramDefault[i];
    ar >> m_name >> m_password >> m_description >> m_guide;
    for (CString& p : m_paramNames) ar >> p;
    ar >> m_source >> m_explanation >> m_lockedText >> m_readOnlyText >> m_text1 >> m_text2 >> m_category >> m_term >>
        m_text3;
    // Both fields already arrived with the block; these later copies overwrite them and must be
    // read to reach the language texts.
    ar >> m_block.systemFlag;
    ar.Read(m_block.usablePeriods, 16);
    for (int i = 0; i < 3; ++i)
        ar >> m_descriptionByLang[i] >> m_guideByLang[i] >> m_explanationByLang[i] >> m_categoryByLang[i];
}

// This layout carries four parameters and no period values, so in a newly built record
// GetParamValue answers from paramDefault after loading. The two halves must list the fields in
// the same order, since nothing in the stream names them.
void CFormularContent::SerializeLegacy(CArchive& ar)
{
    tagFormulaBlock& k = m_block;
    if (ar.IsStoring()) {
        ar << m_lockedText;
        for (int i = 0; i < 4; ++i) ar << k.paramDefault[i];
        ar << m_description << m_source << m_explanation;
        ar << k.mainChart;
        ar << k.commonFlag << k.passwordFlag << k.systemFlag;
        for (int i = 0; i < 4; ++i) ar << k.paramMax[i];
        for (int i = 0; i < 4; ++i) ar << k.paramMin[i];
        ar << m_name;
        for (int i = 0; i < 4; ++i) ar << m_paramNames[i];
        ar << k.paramCount;
        ar << m_password;
        ar << k.reserved198;
        for (float v : k.hLines) ar << v;
        ar << m_readOnlyText;
        for (int i = 0; i < 4; ++i) ar << k.paramGroup4[i];
        return;
    }
    ar >> m_lockedText;
    for (int i = 0; i < 4; ++i) ar >> k.paramDefault[i];
    ar >> m_description >> m_source >> m_explanation;
    ar >> k.mainChart;
    ar >> k.commonFlag >> k.passwordFlag >> k.systemFlag;
    for (int i = 0; i < 4; ++i) ar >> k.paramMax[i];
    for (int i = 0; i < 4; ++i) ar >> k.paramMin[i];
    ar >> m_name;
    for (int i = 0; i < 4; ++i) ar >> m_paramNames[i];
    ar >> k.paramCount;
    // Keeps later loops over paramCount inside the eight-element arrays.
    if (k.paramCount > 8) k.paramCount = 8;
    ar >> m_password;
    ar >> k.reserved198;
    for (float& v : k.hLines) ar >> v;
    ar >> m_readOnlyText;
    for (int i = 0; i < 4; ++i) ar >> k.paramGroup4[i];
}

void WriteFormulaObject(CArchive& ar, CFormularContent& record)
{
    ar.WriteClassTag(CFormularContent::kClassName, CFormularContent::kSchema);
    record.Serialize(ar);
}

std::unique_ptr<CFormularContent> ReadFormulaObject(CArchive& ar)
{
    std::string name;
    uint16_t schema = 0;
    if (!ar.ReadObjectTag(name, schema)) return nullptr;
    // The class and schema are checked before any data are read, as Serialize would otherwise
    // interpret another object's bytes as a record.
    if (name != CFormularContent::kClassName) throw CArchiveException(CArchiveException::badClass);
    if (schema != CFormularContent::kSchema) throw CArchiveException(CArchiveException::badSchema);
    // Held by a unique_ptr, so the record is freed if Serialize throws on broken data.
    auto record = std::make_unique<CFormularContent>();
    record->Serialize(ar);
    return record;
}
