// What the account-logic tests share: the last answer each callback got.
#pragma once

#include "login/RealDemoLogic.h"

#include <memory>

namespace logintest {

// The callbacks of the logic keep the last record of each kind here (they
// run on the GUI thread, as the tests do).
struct Answers
{
    std::unique_ptr<tagPhoneLoginResult> phoneLogin;
    std::unique_ptr<tagPhoneQueryResult> realQuery;
    std::unique_ptr<tagDemoQueryResult> demoQuery;
    std::unique_ptr<tagNewDemoResult> newDemo;
    std::unique_ptr<tagPhoneQueryResult> bindCandidates;
    int delivered = 0;
};
inline Answers& Got()
{
    static Answers a;
    return a;
}

// A fresh logic with callbacks that keep the records.
inline CRealDemoLogic* FreshLogic()
{
    CRealDemoLogic::DestroyInstance();
    Got() = Answers();
    CRealDemoLogic* l = CRealDemoLogic::GetInstance();
    l->SetPhoneLoginCallback([](HWND, tagPhoneLoginResult* r) {
        Got().phoneLogin.reset(r);
        ++Got().delivered;
    });
    l->SetRealQueryCallback([](HWND, tagPhoneQueryResult* r) {
        Got().realQuery.reset(r);
        ++Got().delivered;
    });
    l->SetDemoQueryCallback([](HWND, tagDemoQueryResult* r) {
        Got().demoQuery.reset(r);
        ++Got().delivered;
    });
    l->SetNewDemoCallback([](HWND, tagNewDemoResult* r) {
        Got().newDemo.reset(r);
        ++Got().delivered;
    });
    l->SetBindCandidatesCallback([](HWND, tagPhoneQueryResult* r) {
        Got().bindCandidates.reset(r);
        ++Got().delivered;
    });
    return l;
}

inline tagLinkedAccount Linked(const char* number, bool match = false, const char* mobile = "")
{
    tagLinkedAccount a;
    a.strCustomerNumber = number;
    a.bMatchPassword = match ? 1 : 0;
    a.strMobilePhone = mobile;
    return a;
}

} // namespace logintest
