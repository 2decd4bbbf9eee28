// Answers the real trade disclaimer whenever it shows while the object
// lives, as a person would: "do not show again" ticked when asked, then agree
// or decline. Counts how often it was asked.
#pragma once

#include "orders/DlgTradeMZSM.h"
#include "win/WidgetOwner.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class CTradeDisclaimerAnswers : public QObject
{
public:
    explicit CTradeDisclaimerAnswers(int answer = IDOK, bool notAgain = false)
        : m_nAnswer(answer), m_bNotAgain(notAgain)
    {
        qApp->installEventFilter(this);
    }
    ~CTradeDisclaimerAnswers() override { qApp->removeEventFilter(this); }

    void Set(int answer, bool notAgain = false)
    {
        m_nAnswer = answer;
        m_bNotAgain = notAgain;
    }
    int Asked() const { return m_nAsked; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* w = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::Show || !w || !w->isWindow()) return false;
        if (!dynamic_cast<CDlgTradeMZSM*>(WndFromWidget(w))) return false;
        ++m_nAsked;
        // Answered from the dialog's own run, once it is on the screen.
        QPointer<QWidget> shown(w);
        const int answer = m_nAnswer;
        const bool notAgain = m_bNotAgain;
        QTimer::singleShot(0, [shown, answer, notAgain] {
            auto* dlg = shown ? dynamic_cast<CDlgTradeMZSM*>(WndFromWidget(shown.data())) : nullptr;
            if (!dlg) return;
            dlg->m_chkNoShow.m_bChecked = notAgain ? 1 : 0;
            dlg->SendMessage(answer == IDOK ? WM_MZSM_AGREE : WM_MZSM_DISAGREE);
        });
        return false;
    }

private:
    int m_nAnswer;
    bool m_bNotAgain;
    int m_nAsked = 0;
};
