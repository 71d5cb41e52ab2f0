#include "platform/X509Certificates.h"

#include "support/WholeFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string fixture(const char* name)
{
    return *support::readWholeFile(std::string(TAVOX_TEST_DATA_DIR) + "/certificates/" + name);
}

// Made with the openssl command: its fingerprint, subject and dates are what that tool reports.
TEST(X509CertificatesTest, ReadsPemAndDerAsTheOpensslToolDoes)
{
    for (const char* name : { "client.pem", "client.der" }) {
        const auto info = platform::readCertificate(fixture(name));
        ASSERT_TRUE(info.ok()) << name << ": " << info.error().message;
        EXPECT_EQ(info->thumbprint, "5ad479294eecc30ecd07afc7dd4f2891ee55b45f") << name;
        EXPECT_EQ(info->subject, "CN=Line 3 Client, O=Plant\\, North") << name;
        EXPECT_EQ(info->commonName, "Line 3 Client");
        EXPECT_EQ(info->applicationUri, "urn:line3:client");
        EXPECT_EQ(info->dnsNames, std::vector<std::string> { "line3" });
        EXPECT_EQ(info->validFrom, 1796871080);
        EXPECT_EQ(info->validTo, 2112231080);
    }
    const auto garbage = platform::readCertificate("-----BEGIN CERTIFICATE-----\nnot base64\n");
    ASSERT_FALSE(garbage.ok());
    EXPECT_EQ(garbage.error().message.rfind("not a certificate in PEM or DER form", 0), 0u) << garbage.error().message;
}

TEST(X509CertificatesTest, MakesAnApplicationCertificateAndItsKey)
{
    const platform::ApplicationCertificateRequest request {
        "Tavox Server@plant1", "MORVANE", "urn:plant1:Tavox:Server", "plant1", 1800000000, 1957766400
    };
    const auto made = platform::createApplicationCertificate(request);
    ASSERT_TRUE(made.ok()) << made.error().message;
    EXPECT_EQ(made->privateKeyPem.rfind("-----BEGIN PRIVATE KEY-----", 0), 0u);
    const auto info = platform::readCertificate(made->certificatePem);
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info->subject, "CN=Tavox Server@plant1, O=MORVANE, DC=plant1");
    EXPECT_EQ(info->applicationUri, "urn:plant1:Tavox:Server");
    EXPECT_EQ(info->dnsNames, std::vector<std::string> { "plant1" });
    EXPECT_EQ(info->validFrom, 1800000000);
    EXPECT_EQ(info->validTo, 1957766400);
    EXPECT_EQ(info->thumbprint.size(), 40u);

    EXPECT_EQ(platform::keyMatchesCertificate(made->privateKeyPem, made->certificatePem).ok(), true);
    EXPECT_TRUE(*platform::keyMatchesCertificate(made->privateKeyPem, made->certificatePem));
    EXPECT_FALSE(*platform::keyMatchesCertificate(made->privateKeyPem, fixture("client.pem")));
    EXPECT_FALSE(platform::keyMatchesCertificate("no key", made->certificatePem).ok());
}

} // namespace
