package com.norvel.luc.communication;

public class OLocaleMismatchException extends Exception {
    public OLocaleMismatchException(String message) {
        super(message);
    }
}
