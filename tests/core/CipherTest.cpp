/*
 * Checks the text and cipher helpers of the core against published vectors, fixed cipher texts and
 * independent OpenSSL or mbedtls calls. Hex conversion comes first because the cipher tests use it
 * to write their inputs and expected results. AES and DES are tested as bare block ciphers and
 * then through the functions that take their keys from config/security.ini. RSA tests make a key
 * pair, hand the public half to the code as a PEM file and decrypt with the private half. Tests
 * that change the settings must reload them, since they are kept in the process.
 */
#include "core/Aes.h"
#include "core/Des.h"
#include "core/HexText.h"
#include "core/Log.h"
#include "core/Rsa.h"
#include "core/SecuritySettings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <filesystem>
#include <memory>

namespace {

// Malformed hex gives an empty string here, so a typing error in a vector shows as a failed
// comparison or a missing block.
std::string Bytes(const std::string& hex) { return HexToBytes(CString(hex)); }
const uint8_t* U8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Every cipher test runs on a fresh copy of the program folder, whose
// security.ini it may change.
class CipherTest : public ::testing::Test
{
protected:
    // Runs after m_home is built, so the settings come from this test's folder and not from what
    // an earlier test left in memory.
    void SetUp() override { ReloadSecuritySettings(); }
    void TearDown() override { ReloadSecuritySettings(); }
    void WriteSecurityIni(const std::string& body)
    {
        // Replaces the whole file, so settings missing from body are gone for the test. Without
        // the reload the code would go on using the old values.
        testsupport::WriteFile(m_home.file("config/security.ini"), body);
        ReloadSecuritySettings();
    }
    testsupport::TempAppFolder m_home;
};

} // namespace

// ---- hexadecimal text

TEST(HexTextTest, HexToBytesTakesPairsAndRefusesMalformedText)
{
    EXPECT_EQ(HexToBytes(CString(u"0AFF")), std::string("\x0A\xFF", 2));
    EXPECT_EQ(HexToBytes(CString(u"0aff")), std::string("\x0A\xFF", 2));
    // Odd length, empty text and a non-hex digit all give an empty result, so a caller cannot tell
    // them apart by the result alone.
    EXPECT_EQ(HexToBytes(CString(u"0AF")), "");
    EXPECT_EQ(HexToBytes(CString(u"")), "");
    EXPECT_EQ(HexToBytes(CString(u"0G")), "");
    EXPECT_EQ(BytesToHexUpper("\x00\xAB\x7F", 3), "00AB7F");
}

TEST(HexTextTest, HexDecodeFollowsTheSendersArithmetic)
{
    uint8_t out[3] = {1, 2, 3};
    HexDecode("0a0A", 4, out);
    EXPECT_EQ(out[0], 0x0A);
    EXPECT_EQ(out[1], 0x0A);
    HexDecode("g0F", 3, out); // invalid first character is -1; the unpaired F is ignored
    // The arithmetic is -1 * 16 + 0 = -16, which is 0xF0 in a byte. Three characters make one
    // pair, so out[1] keeps the value from the call before.
    EXPECT_EQ(out[0], 0xF0);
    EXPECT_EQ(out[1], 0x0A);
}

// ---- AES

TEST(AesTest, Fips197AndSp80038aEcbVectors)
{
    // FIPS-197 appendix C.1
    std::string block = Bytes("00112233445566778899AABBCCDDEEFF");
    const std::string key1 = Bytes("000102030405060708090A0B0C0D0E0F");
    {
        // The key is set through mbedtls directly, so the vector depends only on the padding and
        // encryption step.
        tagAesKeyContext k(key1);
        ASSERT_EQ(mbedtls_aes_setkey_enc(&k.ctx, U8(key1), 128), 0);
        size_t padded = 0;
        auto c = AesEcbEncryptPadded(&k.ctx, U8(block), block.size(), &padded);
        ASSERT_TRUE(c);
        ASSERT_EQ(padded, 32u);
        // Only the first block belongs to the vector. The 16-byte input fills it, so the second
        // block is pure padding.
        EXPECT_EQ(BytesToHexUpper(c.get(), 16), "69C4E0D86A7B0430D8CDB78070B4C55A");
    }
    AES aes1(U8(key1));
    std::string cipher1 = Bytes("69C4E0D86A7B0430D8CDB78070B4C55A");
    // Works in place and leaves padding alone, so one block in gives exactly one block out.
    aes1.Decrypt(reinterpret_cast<uint8_t*>(cipher1.data()), cipher1.size());
    EXPECT_EQ(cipher1, block);

    // SP 800-38A F.1.1 / F.1.2, four blocks
    const std::string key = Bytes("2B7E151628AED2A6ABF7158809CF4F3C");
    const std::string plain = Bytes("6BC1BEE22E409F96E93D7E117393172AAE2D8A571E03AC9C9EB76FAC45AF8E51"
                                    "30C81C46A35CE411E5FBC1191A0A52EFF69F2445DF4F9B17AD2B417BE66C3710");
    const std::string cipherHex = "3AD77BB40D7A3660A89ECAF32466EF97F5D3D58503B9699DE785895A96FDBAAF"
                                  "43B1CD7F598ECE23881B00E3ED0306887B0C785E27E8AD3F8223207104725DD4";
    tagAesKeyContext k(key);
    ASSERT_EQ(mbedtls_aes_setkey_enc(&k.ctx, U8(key), 128), 0);
    size_t padded = 0;
    auto c = AesEcbEncryptPadded(&k.ctx, U8(plain), plain.size(), &padded);
    ASSERT_EQ(padded, 80u); // a whole block of padding follows
    EXPECT_EQ(BytesToHexUpper(c.get(), 64), cipherHex);

    // The padding block is left out of this buffer, so the result must equal the plain text with
    // nothing after it.
    std::string buf = Bytes(cipherHex);
    AES aes(U8(key));
    aes.Decrypt(reinterpret_cast<uint8_t*>(buf.data()), buf.size());
    EXPECT_EQ(buf, plain);
}

TEST(AesTest, EncryptToHexLengthsAndPadding)
{
    tagAesKeyContext k("QXB8JWRD7GIC0MYW");
    // The hex length is twice the padded length, and padding adds 1 to 16 bytes: 0 and 15 bytes
    // become 16, 16 become 32 and 600 become 608, which is 1216 digits.
    EXPECT_EQ(AesEncryptToHex(k, "").size(), 32u);
    EXPECT_EQ(AesEncryptToHex(k, std::string(15, 'a').c_str()).size(), 32u);
    EXPECT_EQ(AesEncryptToHex(k, std::string(16, 'a').c_str()).size(), 64u);
    EXPECT_EQ(AesEncryptToHex(k, std::string(600, 'a').c_str()).size(), 1216u); // no fixed result area
    // Same text as an independent AES-128-ECB/PKCS#7 implementation gives.
    EXPECT_EQ(AesEncryptToHex(k, "account=1001&password=secret"),
              "FF520A5E100C6C0CC75CD72DE1D11225AEEB4D44F566B3546BBC6787D64C658D");

    // AES::Decrypt alone gives the input followed by its padding bytes.
    std::string bytes = Bytes(AesEncryptToHex(k, "abc"));
    AES aes(reinterpret_cast<const uint8_t*>("QXB8JWRD7GIC0MYW"));
    aes.Decrypt(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    // Three bytes of text leave 16 - 3 = 13 to fill, and each padding byte holds that count, 0x0D.
    EXPECT_EQ(bytes, "abc" + std::string(13, '\x0D'));

    // AES-128 needs 16 key bytes; with 15 the result is empty text and not a cipher text under a
    // filled-up key.
    tagAesKeyContext shortKey("only15bytes.key");
    EXPECT_EQ(AesEncryptToHex(shortKey, "abc"), "");
}

TEST(AesTest, DecryptCommandLineParamRemovesPaddingThenLineFeeds)
{
    tagAesKeyContext k("QXB8JWRD7GIC0MYW");
    tagAesDecryptor d;
    d.pAes = std::make_unique<AES>(reinterpret_cast<const uint8_t*>("QXB8JWRD7GIC0MYW"));

    // Padding has to go first because it lies behind the text's own line feeds. "pw" with two line
    // feeds is 4 bytes plus 12 of 0x0C; once those are gone, both line feeds are at the end and
    // can be cut. The empty text is one whole block of padding.
    struct Case
    {
        std::string plain, expected;
    } cases[] = {
        {"account=1001&password=secret", "account=1001&password=secret"},
        {"exactly16bytes!!", "exactly16bytes!!"},
        {"pw\n\n", "pw"},
        {"\n\n\n", ""},
        {"", ""},
        {"pad\x0A", "pad"}, // a text ending like padding still loses only its line feed
    };
    for (const auto& c : cases) {
        // Starts on the opposite value, so the check proves that the function set it.
        bool ok = false;
        EXPECT_EQ(DecryptCommandLineParam(&d, AesEncryptToHex(k, c.plain.c_str()).c_str(), &ok), c.expected) << c.plain;
        EXPECT_TRUE(ok) << c.plain;
    }

    // A zero-filled block (no PKCS#7) keeps its bytes and reports the padding as missing.
    uint8_t block[16] = {'u', 's', 'e', 'r'};
    uint8_t out[16];
    // Sets the encryption key again for the raw mbedtls calls below, which encrypt one block and
    // add no padding. It is the same key, so k still serves AesEncryptToHex afterwards.
    ASSERT_EQ(mbedtls_aes_setkey_enc(&k.ctx, reinterpret_cast<const uint8_t*>("QXB8JWRD7GIC0MYW"), 128), 0);
    mbedtls_aes_crypt_ecb(&k.ctx, MBEDTLS_AES_ENCRYPT, block, out);
    bool ok = true;
    const std::string plain = DecryptCommandLineParam(&d, BytesToHexUpper(out, 16).c_str(), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(plain, std::string(reinterpret_cast<const char*>(block), 16));

    // Not whole blocks: nothing is taken for padding.
    const std::string hex = AesEncryptToHex(k, "abc");
    ok = true;
    // 30 digits are 15 bytes, less than a block. They come back as 15 bytes, with the flag telling
    // that no padding was removed.
    EXPECT_EQ(DecryptCommandLineParam(&d, hex.substr(0, 30).c_str(), &ok).size(), 15u);
    EXPECT_FALSE(ok);

    // Bad padding value in the last byte: kept.
    uint8_t bad[16] = {'x'};
    // A padding count can be at most the block size of 16, so 17 cannot be one.
    bad[15] = 17;
    mbedtls_aes_crypt_ecb(&k.ctx, MBEDTLS_AES_ENCRYPT, bad, out);
    EXPECT_EQ(DecryptCommandLineParam(&d, BytesToHexUpper(out, 16).c_str(), &ok).size(), 16u);
    EXPECT_FALSE(ok);

    // Without a decryptor the result is empty and the flag false, even though the hex text itself
    // is good.
    EXPECT_EQ(DecryptCommandLineParam(nullptr, hex.c_str(), &ok), "");
    EXPECT_FALSE(ok);
}

TEST_F(CipherTest, CommandLineDecryptorUsesTheConfiguredKey)
{
    tagAesKeyContext k("QXB8JWRD7GIC0MYW");
    // The settings file has not been changed yet, so this shows that the installed key is the one
    // in k.
    auto d = CreateCommandLineDecryptor();
    ASSERT_TRUE(d);
    EXPECT_EQ(DecryptCommandLineParam(d.get(), AesEncryptToHex(k, "user=7&pwd=x").c_str()), "user=7&pwd=x");

    WriteSecurityIni("[cipher]\nurl_param_aes_key=0123456789abcdef\npassword_des_key=TRENQIS7\n");
    // Created again after the change, so that it takes the new key.
    d = CreateCommandLineDecryptor();
    ASSERT_TRUE(d);
    tagAesKeyContext other("0123456789abcdef");
    EXPECT_EQ(DecryptCommandLineParam(d.get(), AesEncryptToHex(other, "v=1").c_str()), "v=1");

    WriteSecurityIni("[cipher]\nurl_param_aes_key=short\n");
    // A key of five characters gives no decryptor at all, which callers must check for.
    EXPECT_FALSE(CreateCommandLineDecryptor());
}

// ---- DES

TEST(DesTest, StandardVectors)
{
    struct Case
    {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
        {"0E329232EA6D0D73", "8787878787878787", "0000000000000000"},
        {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
    };
    for (const auto& c : cases) {
        CDesCipher des;
        des.Reset();
        // The temporary string lives only to the end of this statement, so the key has to be taken
        // in during the call.
        des.SetKey(U8(Bytes(c.key)));
        const std::string plain = Bytes(c.plain);
        uint8_t out[8], back[8];
        des.EncryptBlock(U8(plain), out);
        EXPECT_EQ(BytesToHexUpper(out, 8), c.cipher) << c.key;
        // Feeds the cipher text just made back in, so both directions are checked under one key
        // setup.
        des.DecryptBlock(out, back);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 8), plain) << c.key;
    }
}

TEST_F(CipherTest, DesPasswordCipherKeepsTheStoredForm)
{
    // Cipher texts as the installed key "TRENQIS7" has always produced them.
    EXPECT_EQ(DesEncryptToHex(CString(u"password")), CString(u"93E373569C82CF62"));
    // The first 16 digits are those of "password": each block of 8 bytes is encrypted on its own,
    // and the ninth character starts a new one.
    EXPECT_EQ(DesEncryptToHex(CString(u"password1")), CString(u"9324CAA619A4C953AB1EBCD112F4DBE3"));
    EXPECT_EQ(DesDecryptFromHex(CString(u"9324CAA619A4C953AB1EBCD112F4DBE3")), CString(u"password1"));

    // digits is two per byte after filling up to whole blocks of 8. Text that already fits gets no
    // extra block, unlike with the AES helper: 8 characters give 16 digits and 9 give 32. The
    // Chinese case has 5 characters but 9 bytes in UTF-8, hence two blocks. 504 characters are 63
    // blocks, 1008 digits.
    struct Case
    {
        std::u16string text;
        int digits;
    } cases[] = {
        {u"", 0},           {u"12345678", 16},
        {u"123456789", 32}, {u"1234567890abcdef", 32},
        {u"密码Ab1", 32},   {std::u16string(504, u'x'), 1008},
    };
    for (const auto& c : cases) {
        const CString hex = DesEncryptToHex(CString(c.text));
        EXPECT_EQ(hex.GetLength(), c.digits);
        EXPECT_EQ(DesDecryptFromHex(hex), CString(c.text));
        EXPECT_EQ(DesEncryptToHex(CString(c.text)), hex); // ECB, fixed key
    }
    // 504 characters is the longest text accepted; one more gives an empty result, not a shortened
    // one.
    EXPECT_EQ(DesEncryptToHex(CString(std::u16string(505, u'x'))), CString());
    EXPECT_EQ(DesDecryptFromHex(CString(u"")), CString());
    EXPECT_EQ(DesDecryptFromHex(CString(u"93B9A0551C2FCA8")), CString()); // odd length
    EXPECT_EQ(DesDecryptFromHex(CString(u"93b7347ca865c496")), CString(u"password"));
    EXPECT_EQ(DesDecryptFromHex(CString(u"93B9A0551C2FCAXX")), CString());
}

TEST_F(CipherTest, DesKeyComesFromTheSettingAndIsNeverLogged)
{
    // The folder is made before the log file is named, so that the messages have somewhere to go.
    std::filesystem::create_directories(m_home.file("log"));
    ASSERT_TRUE(SetLogFileName(u"cipher.txt"));
    // A global setting, so it is put back to 0 below before the file is read.
    g_nLogLevel = 1;

    WriteSecurityIni("[cipher]\npassword_des_key=K3yV4lue\n");
    const CString hex = DesEncryptToHex(CString(u"password"));
    EXPECT_EQ(hex.GetLength(), 16);
    EXPECT_NE(hex, CString(u"93E373569C82CF62"));
    EXPECT_EQ(DesDecryptFromHex(hex), CString(u"password"));

    // With a key of four characters both directions refuse and return empty text, rather than
    // filling the key up.
    WriteSecurityIni("[cipher]\npassword_des_key=K3yV\n");
    EXPECT_EQ(DesEncryptToHex(CString(u"password")), CString());
    EXPECT_EQ(DesDecryptFromHex(CString(u"93E373569C82CF62")), CString());

    g_nLogLevel = 0;
    const std::string log = testsupport::ReadFile(m_home.file("log/cipher.txt"));
    // The log must name the setting that is wrong but not show its value. "K3yV" begins both keys
    // used above, so one search covers the good key and the short one.
    EXPECT_NE(log.find("password_des_key"), std::string::npos) << log;
    EXPECT_EQ(log.find("K3yV"), std::string::npos) << log;
}

// ---- RSA

namespace {

struct PkeyFree
{
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Decrypts with the private key, independently of the code under test, and returns empty text if a
// step fails. The first decrypt call gives an upper limit for the length; the second sets the real
// one, so the string is resized twice.
std::string RsaDecrypt(EVP_PKEY* key, const std::string& cipher)
{
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
    std::string out;
    size_t len = 0;
    if (EVP_PKEY_decrypt_init(ctx) > 0 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) > 0 &&
        EVP_PKEY_decrypt(ctx, nullptr, &len, U8(cipher), cipher.size()) > 0) {
        out.resize(len);
        if (EVP_PKEY_decrypt(ctx, reinterpret_cast<unsigned char*>(out.data()), &len, U8(cipher), cipher.size()) > 0)
            out.resize(len);
        else
            out.clear();
    }
    EVP_PKEY_CTX_free(ctx);
    return out;
}

// Adds a new key pair to the cipher fixture, with its public half as a PEM file in the program
// folder.
class RsaTest : public CipherTest
{
protected:
    void SetUp() override
    {
        CipherTest::SetUp();
        // 1024 bits make each cipher text 128 bytes, the number that the tests below count in.
        m_key.reset(EVP_RSA_gen(1024));
        ASSERT_TRUE(m_key);
        BIO* bio = BIO_new(BIO_s_mem());
        ASSERT_EQ(PEM_write_bio_PUBKEY(bio, m_key.get()), 1);
        char* data = nullptr;
        // data points into the BIO's own memory, so the text is written out before the BIO is
        // freed.
        const long n = BIO_get_mem_data(bio, &data);
        testsupport::WriteFile(m_pemPath, std::string(data, static_cast<size_t>(n)));
        BIO_free(bio);
    }
    PkeyPtr m_key;
    // Can use m_home here because the base class is built first.
    std::string m_pemPath = m_home.file("test_public.pem");
};

} // namespace

TEST_F(RsaTest, WholeTextWithAPemFile)
{
    const std::string text = "13800001111";
    const std::string cipher = RsaEncryptWithPemFile(m_pemPath.c_str(), text);
    ASSERT_EQ(cipher.size(), 128u);
    EXPECT_EQ(RsaDecrypt(m_key.get(), cipher), text);
    EXPECT_EQ(RsaDecrypt(m_key.get(), RsaEncryptWithPemFile("test_public.pem", text)),
              text); // relative to the program folder

    // PKCS#1 v1.5 padding takes at least 11 bytes, so 128 - 11 = 117 is the longest text for this
    // key. 118 is refused here, as this function does not split.
    EXPECT_EQ(RsaEncryptWithPemFile(m_pemPath.c_str(), std::string(117, 'a')).size(), 128u);
    EXPECT_EQ(RsaEncryptWithPemFile(m_pemPath.c_str(), std::string(118, 'a')), "");
    EXPECT_EQ(RsaEncryptWithPemFile(m_home.file("missing.pem").c_str(), text), "");
    EXPECT_EQ(RsaEncryptWithPemFile(nullptr, text), "");
    EXPECT_EQ(RsaEncryptWithPemFile(m_pemPath.c_str(), ""), "");
    testsupport::WriteFile(m_home.file("junk.pem"),
                           "-----BEGIN PUBLIC KEY-----\nnot a key\n-----END PUBLIC KEY-----\n");
    // The PEM frame lines are right but the content is no key, so finding the frame is not enough.
    EXPECT_EQ(RsaEncryptWithPemFile(m_home.file("junk.pem").c_str(), text), "");
}

TEST_F(RsaTest, LoginParamIsCutIntoEqualPieces)
{
    // The piece count is the length divided by 117, rounded up, and the piece size is the length
    // divided by that count, rounded up. 118 gives two pieces of 59 and not 117 + 1; 235 gives
    // three, of 79, 79 and the remaining 77.
    struct Case
    {
        size_t length;
        std::vector<size_t> pieces;
    } cases[] = {
        {1, {1}}, {117, {117}}, {118, {59, 59}}, {200, {100, 100}}, {235, {79, 79, 77}},
    };
    for (const auto& c : cases) {
        std::string text(c.length, '\0');
        for (size_t i = 0; i < c.length; ++i) text[i] = static_cast<char>('a' + i % 26);
        const std::string cipher = RsaEncryptLoginParam(text, m_pemPath.c_str());
        ASSERT_EQ(cipher.size(), 128 * c.pieces.size()) << c.length;
        std::string joined;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            // Each piece becomes a cipher text of 128 bytes and they stand in text order, so
            // cutting at multiples of 128 and joining must give the text back.
            const std::string piece = RsaDecrypt(m_key.get(), cipher.substr(128 * i, 128));
            EXPECT_EQ(piece.size(), c.pieces[i]) << c.length;
            joined += piece;
        }
        EXPECT_EQ(joined, text);
    }
    // Empty text yields no pieces and an empty result.
    EXPECT_EQ(RsaEncryptLoginParam("", m_pemPath.c_str()), "");
}

TEST_F(RsaTest, LoginParamFallsBackToTheConfiguredKey)
{
    // The installation's key (config/rsa_public.pem) serves when no file is given or it cannot be read.
    EXPECT_EQ(RsaEncryptLoginParam("token=abc").size(), 128u);
    // An unreadable file given by the caller is replaced silently by the configured key, so
    // success does not show which key was used.
    EXPECT_EQ(RsaEncryptLoginParam("token=abc", m_home.file("missing.pem").c_str()).size(), 128u);

    // A configured key file that is our test key: its private half decrypts the result.
    WriteSecurityIni("[cipher]\nrsa_public_key_file=test_public.pem\n");
    EXPECT_EQ(RsaDecrypt(m_key.get(), RsaEncryptLoginParam("token=abc")), "token=abc");

    WriteSecurityIni("[cipher]\nrsa_public_key_file=missing.pem\n");
    // When the configured file cannot be read either, nothing is left to fall back on and the
    // result is empty.
    EXPECT_EQ(RsaEncryptLoginParam("token=abc"), "");
}
