// The dealer's account services on its web port, configured by the
// "accountCentre" object of the configuration:
//
//   POST /account/center/invokeApi/invoke
//                                   the account centre: "loginName=<api user>&param=<p>", p the
//                                   request text RSA-encrypted with the dealer's public key in
//                                   128-byte blocks, Base64- and percent-encoded. The text's "_url"
//                                   picks the service:
//                                     /related_account/getCustomerByMobileNoAndPassword
//                                     /related_account/bindCustomer   (the phone user of the session
//                                     cookie, else of the last phone query)
//                                     /account_ro/getAccountInfoActivateTimeByRavn5CustomerId
//   POST /account/web               a new demo account for a phone user, in the three company
//                                   forms (1: JSON, 2: login/mobile/uuid, 8: mobileNo/uuid; the
//                                   values AES-128 hex with the company's key); the account is
//                                   stored with the trading state and can log in at once
//   GET|POST /loginApi              apiUser=&param= (query or form body): the account of the
//                                   encrypted parameter and the phone user it is linked to
//   GET  /queryVersion              ?plat_type_key=&company_id=: the client version on offer
//   POST /public/app/startLog       records a start report; GET /public/app/startLog/last reads it
//   GET  /serverList                ?loginName=: the trade and quote servers as XML
//   POST /demo/stallActivation      ?on=1 holds the activation-time answers back (each at most
//                                   two minutes), ?on=0 lets them go; it and GET tell whether
//                                   they are held, how many wait now and how many were answered
//
// Every password these services check (the phone query, the binding, the
// web login) goes through the trade port's login throttle, by account and by
// asking address, and each failure is logged; a check the throttle refuses
// unchecked answers 429 with code 1004 (/loginApi) or RA0006 (the account
// centre). The binding answers for a missing phone user before it checks a
// password.
//
// The RSA private key is a PEM file named by "privateKeyFile", taken from the
// configuration's folder or else from the state folder; never a built-in key.
// Without it the account centre's routes answer 503 and say why in the log.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace httplib {
class Server;
}

namespace dealer {

struct DealerConfig;
class TradeGateway;

struct AccountCentreLinks
{
    // The ports the trade and quote servers listen on (read per request).
    std::function<uint16_t()> tradePort;
    std::function<uint16_t()> quotePort;
    // Runs the task on the io thread and waits for it; false when it did
    // not run in time (the dealer is stopping).
    std::function<bool(std::function<void()>)> onIo;
    TradeGateway* gateway = nullptr;
};

void AddAccountCentre(httplib::Server& http, const DealerConfig& cfg, AccountCentreLinks links);

// The decryption of an account-centre parameter, for the tests: the text or
// empty when it does not decode or decrypt.
std::string DecryptCentreParam(const std::string& pemPrivateKey, const std::string& param);

} // namespace dealer
